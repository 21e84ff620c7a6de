#pragma once

#include "Platform/Concurrency/Task.h"
#include "VondrelCore/Cloud/CKAccountStatus.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vondrel {

class SettingsStore;

// The state of the user's iCloud account, refreshed on request through a
// replaceable resolver. Lives on the GUI thread: the status is set and
// announced there; only the resolver's call runs elsewhere.
class CloudKitSync : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString label READ labelText NOTIFY statusChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY statusChanged)

public:
    struct Status {
        enum class Kind {
            unknown,
            ok,
            signedOut,
            restricted,
            temporarilyUnavailable,
            error
        };
        Kind kind = Kind::unknown;
        // Why there is no usable answer; `error` only.
        std::string message;

        static Status unknown() { return {Kind::unknown, {}}; }
        static Status ok() { return {Kind::ok, {}}; }
        static Status signedOut() { return {Kind::signedOut, {}}; }
        static Status restricted() { return {Kind::restricted, {}}; }
        static Status temporarilyUnavailable() { return {Kind::temporarilyUnavailable, {}}; }
        static Status error(std::string message) { return {Kind::error, std::move(message)}; }

        std::string label() const;
        bool isConnected() const { return kind == Kind::ok; }
        bool operator==(const Status&) const = default;
    };

    // Where a refresh asks for the account status. Blocking; may throw
    // (the exception's text becomes the error status).
    class AccountResolver {
    public:
        virtual ~AccountResolver() = default;
        virtual CKAccountStatus accountStatus() = 0;
    };

    // The resolver the program uses. There is no cloud account service on
    // this system: without a cloud folder configured in the settings there is
    // no account; with one, the folder's state stands for the account's.
    class DefaultAccountResolver final : public AccountResolver {
    public:
        // The user's settings file.
        DefaultAccountResolver();
        explicit DefaultAccountResolver(std::shared_ptr<const SettingsStore> settings);
        CKAccountStatus accountStatus() override;

    private:
        std::shared_ptr<const SettingsStore> settings_;
    };

    explicit CloudKitSync(std::shared_ptr<AccountResolver> resolver, QObject* parent = nullptr);
    ~CloudKitSync() override;

    const Status& status() const { return status_; }
    const std::shared_ptr<AccountResolver>& resolver() const { return resolver_; }
    QString labelText() const { return QString::fromStdString(status_.label()); }
    bool isConnected() const { return status_.isConnected(); }

    // Asks the resolver on a worker thread, then sets the status once on the
    // GUI thread (even when it is unchanged) and calls `finished` there.
    // Never fails: a failure becomes the `error` status. Overlapping
    // refreshes each set the status when their answer comes.
    void refresh(std::function<void()> finished);
    Q_INVOKABLE void refresh();

    // The status an answer of the resolver stands for.
    static Status statusFor(CKAccountStatus answer);

signals:
    void statusAboutToChange();
    void statusChanged();
    void refreshFinished();

private:
    void setStatus(Status status);

    Status status_;
    std::shared_ptr<AccountResolver> resolver_;
    std::vector<platform::Task> workers_;
};

} // namespace vondrel
