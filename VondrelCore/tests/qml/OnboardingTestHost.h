#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <atomic>
#include <memory>

namespace vondrel {
class OnboardingFlow;
}

// What the first-run window's tests need from C++: real flows over a stub
// permission resolver that counts calendar requests, option maps of local
// models, and scratch folders and files. The documents folder, and with it
// the default recordings folder, is a scratch folder too.
class OnboardingTestHost : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("VondrelCore/Onboarding/OnboardingFlow.h")

public:
    explicit OnboardingTestHost(QObject* parent = nullptr);
    ~OnboardingTestHost() override;

    // A new flow, owned by the host, whose resolver answers the calendar
    // status `calendarStatus` (a raw value) and grants a request when
    // `grantsCalendar`. Resets the request count.
    Q_INVOKABLE vondrel::OnboardingFlow* makeFlow(const QString& calendarStatus, bool grantsCalendar);
    // Calendar access requests, and status queries, the resolver of the
    // last flow was asked.
    Q_INVOKABLE int calendarRequests() const { return calendarCounts_->requests; }
    Q_INVOKABLE int calendarQueries() const { return calendarCounts_->queries; }

    // Gives the flow the calendars folder in the home folder's data folder,
    // where counting finds `count` calendars (nothing is read).
    Q_INVOKABLE void giveCalendars(vondrel::OnboardingFlow* flow, int count) const;

    // Option maps of local models, one per memory need in GB, named
    // "model-<need>" with a download of half their need.
    Q_INVOKABLE QVariantList localModels(const QVariantList& ramNeeds) const;

    // A new empty folder, deleted with the host.
    Q_INVOKABLE QString scratchFolder();
    // Writes a small regular file at `path`.
    Q_INVOKABLE bool makeFile(const QString& path) const;
    Q_INVOKABLE QString homePath() const;

    struct CalendarCounts {
        std::atomic<int> requests = 0;
        std::atomic<int> queries = 0;
    };

private:
    std::shared_ptr<CalendarCounts> calendarCounts_;
    QTemporaryDir scratch_;
    int nextFolder_ = 0;
};
