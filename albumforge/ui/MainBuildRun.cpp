// The build run behind "Конвертировать": the window's side of it. The build itself (loading,
// fitting, dithering, the collection file) is BuildCollection's; the window becomes busy, shows
// the progress and the item in work, takes Cancel at the cancel points and reports the outcome.
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <algorithm>

#include "albumforge/collection/BuildCollection.h"
#include "albumforge/ui/CurrentCollection.h"
#include "albumforge/collection/Fb2Book.h"
#include "albumforge/ui/Main.h"
#include "albumforge/common/PathNames.h"

namespace albumforge {
namespace {

std::string CollectionMessage(const std::string& finalPath, int count)
{
    return "Создана коллекция  \"" + NamePart(finalPath) + "\".\rИзображений: " + std::to_string(count);
}

}  // namespace

// The progress row and the cancel points of the window.
class TMainForm::RunObserver : public BuildObserver {
public:
    explicit RunObserver(TMainForm& form)
        : form_(form)
    {}
    // A run that reaches nothing shows an empty bar, not a busy one (a maximum of 0).
    void Started(int count) override { form_.PB->setMaximum(std::max(count, 1)); }
    void ItemStarted(const std::string& name) override
    {
        form_.lbAddName->setText(QString::fromStdString(name));
        form_.lbAddName->adjustSize();
    }
    bool CancelPoint() override { return form_.CancelPoint(); }
    void ItemDone() override { form_.PB->setValue(form_.PB->value() + 1); }
    bool Waiting() override
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return form_.Cancelled_;
    }

private:
    TMainForm& form_;
};

bool TMainForm::CancelPoint()
{
    QCoreApplication::processEvents();
    if (OnCancelPoint)
        OnCancelPoint();
    return Cancelled_;
}

BuildOptions TMainForm::RunOptions() const
{
    BuildOptions options;
    options.orientation = rbHoriz->isChecked()  ? Orientation::Landscape
                          : rbAuto->isChecked() ? Orientation::Automatic
                                                : Orientation::Portrait;
    options.dither = cbDither->isChecked();
    options.formatByte = ColFormatByte;
    options.decodeThreads = DecodeThreads;
    return options;
}

void TMainForm::btnGOClick()
{
    // The pictures' last large buffer is kept from one picture to the next; not after the run.
    struct ReleaseAtEnd {
        ~ReleaseAtEnd() { platform::ReleaseSparePixelMemory(); }
    } release;
    ClosedDuringRun_ = false;
    try {
        if (rbFB2->isChecked())
            Fb2ModeRun();
        else
            ListModeRun();
    } catch (...) {
        // A window closed during the run ends it as Cancel does: without a word.
        if (!ClosedDuringRun_)
            throw;
    }
    if (ClosedDuringRun_) {
        ClosedDuringRun_ = false;
        close();
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (Idle_) {
        QWidget::closeEvent(event);
        return;
    }
    // The window stays until the run has cleaned up, so that the program does not go on unseen.
    event->ignore();
    ClosedDuringRun_ = true;
    btnCancelClick();
}

void TMainForm::ShowRunInfo(const std::string& text)
{
    if (!ClosedDuringRun_)
        ShowInfo(text);
}

BuildOutcome TMainForm::RunBusy(const std::function<BuildOutcome(BuildObserver&)>& build)
{
    Cancelled_ = false;
    SetIdle(false);
    RunObserver observer(*this);
    BuildOutcome outcome;
    try {
        outcome = build(observer);
    } catch (...) {
        SetIdle(true);
        throw;
    }
    SetIdle(true);
    return outcome;
}

void TMainForm::ListModeRun()
{
    // The run reads the list once, at its start.
    std::vector<PageSource> sources;
    for (std::size_t i = 0; i < FileList.size(); ++i)
        sources.push_back({FileList[i].FileName, FileList[i].Page, LB->item(int(i))->text().toStdString()});
    const std::string collectionName = edColName->text().toStdString();
    const BuildOptions options = RunOptions();
    const BuildOutcome outcome = RunBusy([&](BuildObserver& observer) {
        return BuildListCollection(CollectionFolder(), collectionName, sources, PagesFileName, options, observer);
    });
    if (outcome.Cancelled) {
        ResetCaption();
        return;
    }
    ColFileName = outcome.FinalPath;
    // Entry i is page i of the new collection now; pages taken from a collection point there, so
    // that a collection replaced by its own rebuild is not read in its old order next time.
    bool pagesMoved = false;
    for (int i = 0; i < outcome.Count && i < int(FileList.size()); ++i)
        if (FileList[i].Page >= 0) {
            FileList[i].Page = i;
            pagesMoved = true;
        }
    if (pagesMoved)
        PagesFileName = outcome.FinalPath;
    SetCaptionOfCollection(outcome.FinalPath, outcome.Count);
    ShowRunInfo(CollectionMessage(outcome.FinalPath, outcome.Count));
}

void TMainForm::Fb2ModeRun()
{
    std::string text = ReadFb2Book(FB2FileName_);
    if (text.find("<binary") == std::string::npos) {
        ShowInfo(NoImagesMessage(FB2FileName_));
        return;
    }
    const bool extraction = cbOriginals->isChecked();
    // SetIdle empties the collection name in fb2 mode: it is taken first.
    const std::string collectionName = edColName->text().toStdString();
    BuildOptions options = RunOptions();
    options.bookPath = FB2FileName_;
    const BuildOutcome outcome = RunBusy([&](BuildObserver& observer) {
        return BuildFb2Collection(CollectionFolder(), collectionName, std::move(text), extraction, options, observer);
    });
    if (outcome.Cancelled)
        return;
    if (extraction) {
        ShowRunInfo(ExtractionMessage(collectionName, outcome.Saved, outcome.RepeatedIds));
        return;
    }
    // The new collection becomes the current one, as after a build from the list.
    ColFileName = outcome.FinalPath;
    SetCaptionOfCollection(outcome.FinalPath, outcome.Count);
    ShowRunInfo(CollectionMessage(outcome.FinalPath, outcome.Count));
}

}  // namespace albumforge
