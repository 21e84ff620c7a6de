/*
 * Wraps a QSettings object behind typed reads and writes, each made under one mutex. A read takes
 * a variant and decides by its type what it may become, since the same setting can arrive as text
 * from the file or still typed when this process set it. A write changes the value and then syncs
 * before the lock is released. Absent keys and unsuitable types come back as no value, or as false
 * for a boolean.
 */
#include "VondrelCore/Settings/SettingsStore.h"

#include <QSettings>
#include <QStringList>

namespace vondrel {

namespace {

QString keyOf(std::string_view key)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

} // namespace

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Vondrel", "Vondrel"))
{
}

SettingsStore::SettingsStore(const std::filesystem::path& file)
    : settings_(std::make_unique<QSettings>(QString::fromStdString(file.string()), QSettings::IniFormat))
{
}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the
// complete type to delete it.
SettingsStore::~SettingsStore() = default;

bool SettingsStore::contains(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    return settings_->contains(keyOf(key));
}

std::optional<std::string> SettingsStore::string(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    const QVariant value = settings_->value(keyOf(key));
    // An absent key gives an invalid variant and a list has its own type; both fall to the default
    // and read as no value.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toString().toStdString();
    default:
        return std::nullopt;
    }
}

bool SettingsStore::boolean(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    const QVariant value = settings_->value(keyOf(key));
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toDouble() != 0;
    case QMetaType::QString: {
        // Text is trimmed first, so " YES " is true. Other text must parse as a number: "2" is
        // true, "0.0" is false, and "on" is false because it does not parse.
        const QString text = value.toString().trimmed();
        if (text.compare("true", Qt::CaseInsensitive) == 0 || text.compare("yes", Qt::CaseInsensitive) == 0)
            return true;
        bool isNumber = false;
        const double number = text.toDouble(&isNumber);
        return isNumber && number != 0;
    }
    default:
        return false;
    }
}

std::optional<std::vector<std::string>> SettingsStore::stringArray(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    const QString name = keyOf(key);
    // Asked before reading, because an absent key and a stored empty list can both give an invalid
    // variant; this check tells them apart.
    if (!settings_->contains(name))
        return std::nullopt;
    const QVariant value = settings_->value(name);
    // The file format writes an empty list as an invalid value and a list of
    // one as plain text.
    if (!value.isValid())
        return std::vector<std::string>{};
    if (value.typeId() != QMetaType::QStringList && value.typeId() != QMetaType::QString)
        return std::nullopt;
    std::vector<std::string> result;
    for (const QString& item : value.toStringList())
        result.push_back(item.toStdString());
    return result;
}

void SettingsStore::setString(std::string_view key, std::string_view value)
{
    std::lock_guard lock(mutex_);
    settings_->setValue(keyOf(key), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    flush();
}

void SettingsStore::setBoolean(std::string_view key, bool value)
{
    std::lock_guard lock(mutex_);
    settings_->setValue(keyOf(key), value);
    flush();
}

void SettingsStore::setStringArray(std::string_view key, const std::vector<std::string>& value)
{
    std::lock_guard lock(mutex_);
    QStringList list;
    for (const auto& item : value)
        list << QString::fromStdString(item);
    settings_->setValue(keyOf(key), list);
    flush();
}

void SettingsStore::remove(std::string_view key)
{
    std::lock_guard lock(mutex_);
    // QSettings also removes the keys nested below this one with a slash.
    settings_->remove(keyOf(key));
    flush();
}

std::filesystem::path SettingsStore::fileName() const
{
    std::lock_guard lock(mutex_);
    return settings_->fileName().toStdString();
}

// Callers already hold mutex_, which is not recursive, so locking it again here would deadlock.
// The sync also takes in changes that other processes made to the file.
void SettingsStore::flush()
{
    settings_->sync();
}

} // namespace vondrel
