#pragma once

#include <QObject>
#include <QStringList>

// The symbol names the QML sources of the modules name in string literals:
// dotted names anywhere ("play.fill"), and single words given to a symbol
// property (`name:` of a SymbolIcon, `icon:`, `symbol:`, `icon.name:`).
class SymbolSources : public QObject {
    Q_OBJECT
public:
    explicit SymbolSources(QStringList folders, QObject* parent = nullptr);
    Q_INVOKABLE QStringList usedNames() const;

private:
    QStringList folders_;
};
