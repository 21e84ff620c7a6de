/*
 * Declares a painted Qt Quick item whose inputs are QML properties, each paired with a change
 * signal so that bindings can follow it. Levels cross the QML boundary as a QVariantList and are
 * kept as plain floats, the form WaveformGeometry takes.
 */
#pragma once

#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vondrel {

// A forward declaration is enough for the pointer here; the code moc generates for the theme
// property needs the full type, which Q_MOC_INCLUDE brings in.
class VondrelTheme;

// Draws a row of input levels over the theme's surface, in the large or the
// compact style (WaveformGeometry). WaveformView.qml and
// CompactWaveformView.qml pick the style.
class WaveformCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("VondrelCore/Theme/VondrelTheme.h")
    Q_PROPERTY(QVariantList levels READ levelsForQml WRITE setLevels NOTIFY levelsChanged)
    Q_PROPERTY(bool isPaused READ isPaused WRITE setPaused NOTIFY isPausedChanged)
    Q_PROPERTY(bool compact READ isCompact WRITE setCompact NOTIFY compactChanged)
    Q_PROPERTY(vondrel::VondrelTheme* theme READ theme WRITE setTheme NOTIFY themeChanged)

public:
    explicit WaveformCanvas(QQuickItem* parent = nullptr);

    QVariantList levelsForQml() const;
    void setLevels(const QVariantList& levels);
    bool isPaused() const { return isPaused_; }
    void setPaused(bool value);
    bool isCompact() const { return compact_; }
    void setCompact(bool value);
    VondrelTheme* theme() const { return theme_; }
    void setTheme(VondrelTheme* theme);

    // Qt Quick may call this on the render thread, so emitting signals or creating QObjects does
    // not belong in it.
    void paint(QPainter* painter) override;

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

signals:
    void levelsChanged();
    void isPausedChanged();
    void compactChanged();
    void themeChanged();

private:
    std::vector<float> levels_;
    bool isPaused_ = false;
    bool compact_ = false;
    VondrelTheme* theme_ = nullptr;
};

} // namespace vondrel
