#pragma once

// Reads RTF files back through unrtf, as another program would: its HTML
// rendering of the file, or why there is none.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

namespace vondrel::test {

struct RtfReading {
    std::string html;
    // Empty when unrtf read the file.
    std::string problem;
};

inline RtfReading readRtfAsHtml(const std::filesystem::path& file)
{
    QProcess unrtf;
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), QString::fromStdString(file.string())});
    if (!unrtf.waitForFinished(30000))
        return {{}, "unrtf did not finish: " + unrtf.errorString().toStdString()};
    if (unrtf.exitStatus() != QProcess::NormalExit || unrtf.exitCode() != 0)
        return {{}, "unrtf failed: " + unrtf.readAllStandardError().toStdString()};
    return {QString::fromUtf8(unrtf.readAllStandardOutput()).toStdString(), {}};
}

} // namespace vondrel::test
