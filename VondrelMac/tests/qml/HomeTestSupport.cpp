#include "VondrelMac/tests/qml/HomeTestSupport.h"

#include "VondrelMac/Calendar/CalendarArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/State/AppState.h"


namespace vondrel {

class HomeTestSupport::Chooser : public OpenPanel {
public:
    std::vector<std::filesystem::path> chooseAll(const Request& request) override
    {
        requests.push_back(QString::fromStdString(request.title + "\n" + request.message));
        asked.push_back(request);
        std::vector<std::filesystem::path> chosen;
        for (const QString& file : answer)
            chosen.emplace_back(file.toStdString());
        answer.clear();
        return chosen;
    }
    QStringList requests;
    std::vector<Request> asked;
    QStringList answer;
};

HomeTestSupport::HomeTestSupport()
    : gate_(std::make_shared<platform::testsupport::Gate>())
    , chooser_(std::make_shared<Chooser>())
{
}

std::shared_ptr<OpenPanel> HomeTestSupport::openPanel() const { return chooser_; }

QStringList HomeTestSupport::openRequests() const { return chooser_->requests; }

void HomeTestSupport::answerNextOpen(const QStringList& files) { chooser_->answer = files; }

bool HomeTestSupport::lastOpenTookSeveralFiles() const
{
    return !chooser_->asked.empty() && chooser_->asked.back().severalFiles;
}

HomeTestSupport::~HomeTestSupport()
{
    gate_->release();
}

LibraryFile::Reader HomeTestSupport::libraryFileRead() const
{
    return [gate = gate_](const std::filesystem::path& folder) {
        gate->waitWhileHeld();
        return LibraryFile::read(folder);
    };
}

void HomeTestSupport::setCalendarBannerPhase(const QString& phase)
{
    if (phase == QLatin1String("ask"))
        state_->calendar().setCalendarBannerPhase(CalendarBannerPhase::ask);
    else if (phase == QLatin1String("pick"))
        state_->calendar().setCalendarBannerPhase(CalendarBannerPhase::pick);
    else
        state_->calendar().setCalendarBannerPhase(std::nullopt);
}

void HomeTestSupport::setGeneratingBrief(bool generating)
{
    state_->calendar().setIsGeneratingBrief(generating);
}

void HomeTestSupport::startHeldLibraryLoad()
{
    // Without a file the load would read on the GUI thread, held by the gate.
    state_->library().save();
    state_->library().finishSavingLibrary();
    gate_->hold();
    state_->library().load(0);
}

void HomeTestSupport::releaseLibraryLoad()
{
    gate_->release();
}

void HomeTestSupport::reset()
{
    gate_->release();
    chooser_->requests.clear();
    chooser_->asked.clear();
    chooser_->answer.clear();
    setCalendarBannerPhase({});
    setGeneratingBrief(false);
    state_->calendar().setActiveBrief(std::nullopt);
}

} // namespace vondrel
