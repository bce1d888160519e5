// The window's side of the conversion: its controls as the conversion's input, its preview and
// progress bar as the conversion's host.
#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "fontconv/FontConversion.h"
#include "fontconv/KWOX2_u.h"
#include "platform/Translation.h"

namespace fontconv {
namespace {

// Adapter handing the conversion's callbacks to the form: status text goes into the preview,
// progress onto the form's bar. It holds references to both, so it lives only for the one
// ConvertFont call that creates it.
class WindowHost : public FontConversionHost {
public:
    WindowHost(TFormKWOX& form, std::string& previewText)
        : form_(form),
          previewText_(previewText)
    {}
    void SetFontSmoothing(bool enable) override { form_.SetFontSmoothing(enable); }
    void ShowStatus(const std::string& translatedText) override
    {
        // Status is shown by replacing the text the preview draws, then redrawing the preview from
        // it.
        previewText_ = translatedText;
        form_.UpdatePreview(true, 0);
        // The conversion keeps the event loop waiting until it ends: paint the status now.
        form_.Image->repaint();
    }
    void SetProgressMax(int max) override { form_.pBar->setMaximum(max); }
    void StepProgress() override { form_.pBar->setValue(form_.pBar->value() + 1); }
    void SetProgressPosition(int position) override { form_.pBar->setValue(position); }

private:
    TFormKWOX& form_;
    std::string& previewText_;
};

}  // namespace

bool TFormKWOX::ConvertFont()
{
    FontConversionInput input;
    input.fontName = iFontName->Text();
    // The combo box reports -1 when no row is selected; that case is sent as row 0.
    input.charsetRow = std::max(0, iCharset->currentIndex());
    input.sizeText = iFontSize->Text();
    input.heightText = iFontHeight->Text();
    input.widthText = iFontWidth->Text();
    input.bold = iFontBold->isChecked();
    input.italic = iFontItalic->isChecked();
    input.smoothingEnabled = SmoothingEnabled_;
    input.useExplicitSize = UseExplicitSize_;
    input.outputFolder = OutputFolder;
    input.testMode = TestMode;
    WindowHost host(*this, PreviewText_);
    // On failure DrawnFace_ keeps the face of the last successful conversion.
    if (!fontconv::ConvertFont(input, host, DbName_))
        return false;
    DrawnFace_ = CharsetFace(input.fontName, input.charsetRow, input.bold, input.italic);
    return true;
}

std::string TFormKWOX::DrawnFaceNote() const
{
    // Empty until a conversion succeeds, so callers can append the note unconditionally; otherwise
    // it opens with a space to follow a sentence.
    if (DrawnFace_.empty())
        return {};
    return " " + platform::TranslateFilled("Drawn with %s.", {DrawnFace_});
}

}  // namespace fontconv
