#include "fontconv/ToolbarItems.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>

#include "fontconv/IntegerText.h"
#include "platform/QtMessageSink.h"

namespace fontconv {
namespace {

// Ends an entry the way the toolbar's edit items do: Enter always, leaving the box only after a change.
class EditEndWatcher : public QObject {
public:
    // Watches the box and its editor: which of the two receives keys and focus depends on the widget.
    EditEndWatcher(QWidget* box, QLineEdit* edit, std::function<void(bool)> done)
        : QObject(box),
          done_(std::move(done))
    {
        box->installEventFilter(this);
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                done_(true);
                return true;  // the box's own Enter handling would pick list entries
            }
        } else if (event->type() == QEvent::FocusOut) {
            done_(false);
        }
        return false;
    }

private:
    std::function<void(bool)> done_;
};

// Offers a typed text to the item's accept handler. The handler may change the text or refuse it; an
// accepted text becomes the item's text, and the editor then shows the item's text (acceptedText is the
// item's own field, read again after the handler ran).
template <class Item>
void OfferTypedText(Item& item, QLineEdit* edit, const QString& acceptedText, bool enterPressed)
{
    const QString typed = edit->text();
    if (!enterPressed && typed == acceptedText)
        return;
    platform::Guard([&] {
        std::string newText = typed.toStdString();
        bool accept = true;
        if (item.OnAcceptText)
            item.OnAcceptText(&item, newText, accept);
        if (accept)
            item.SetText(newText);
    });
    if (edit->text() != acceptedText)
        edit->setText(acceptedText);
}

}  // namespace

TComboBoxItem::TComboBoxItem(const QString& name, bool editable, QWidget* parent)
    : QComboBox(parent)
{
    setObjectName(name);
    setEditable(editable);
    if (editable) {
        setInsertPolicy(QComboBox::NoInsert);
        // The box would pick the list entry that matches a typed text and report it as a choice;
        // here a typed text is an entry to accept, never a list choice.
        disconnect(lineEdit(), SIGNAL(editingFinished()), this, nullptr);
        disconnect(lineEdit(), SIGNAL(returnPressed()), this, nullptr);
        new EditEndWatcher(this, lineEdit(), [this](bool enter) { EditDone(enter); });
    }
    // activated is raised only by the user's choice, never by setting the index from code.
    connect(this, &QComboBox::activated, this, [this](int index) { Chosen(index); });
}

std::string TComboBoxItem::Text() const { return (isEditable() ? acceptedText_ : currentText()).toStdString(); }

void TComboBoxItem::SetText(const std::string& text)
{
    const QString value = QString::fromStdString(text);
    if (isEditable()) {
        acceptedText_ = value;
        if (lineEdit()->text() != value)
            lineEdit()->setText(value);
    } else {
        setCurrentIndex(findText(value, Qt::MatchExactly));
    }
}

void TComboBoxItem::SetEntries(const std::vector<std::string>& entries)
{
    const QString keep = isEditable() ? acceptedText_ : QString();
    clear();
    for (const auto& entry : entries)
        addItem(QString::fromStdString(entry));
    if (isEditable())
        SetText(keep.toStdString());
}

void TComboBoxItem::EditDone(bool enterPressed) { OfferTypedText(*this, lineEdit(), acceptedText_, enterPressed); }

void TComboBoxItem::AcceptPendingText()
{
    if (isEditable())
        OfferTypedText(*this, lineEdit(), acceptedText_, false);
}

void TComboBoxItem::Chosen(int index)
{
    if (index < 0)
        return;
    const std::string text = itemText(index).toStdString();
    if (isEditable())
        SetText(text);
    platform::Guard([&] {
        if (OnChange)
            OnChange(this, text);
        if (OnItemClick)
            OnItemClick(this);
    });
}

TSpinEditItem::TSpinEditItem(const QString& name, QWidget* parent)
    : QAbstractSpinBox(parent)
{
    setObjectName(name);
    setKeyboardTracking(false);
    new EditEndWatcher(this, lineEdit(), [this](bool enter) { EditDone(enter); });
}

std::string TSpinEditItem::Text() const { return acceptedText_.toStdString(); }

void TSpinEditItem::SetText(const std::string& text)
{
    acceptedText_ = QString::fromStdString(text);
    if (lineEdit()->text() != acceptedText_)
        lineEdit()->setText(acceptedText_);
    update();  // the step buttons follow the value
}

QSize TSpinEditItem::sizeHint() const { return {50, QAbstractSpinBox::sizeHint().height()}; }

int TSpinEditItem::CurrentValue() const
{
    std::int32_t value = 0;
    if (!TryStrToInt(lineEdit()->text().toStdString(), value))
        value = MinValue;
    return std::clamp<std::int32_t>(value, MinValue, MaxValue);
}

QAbstractSpinBox::StepEnabled TSpinEditItem::stepEnabled() const
{
    const int value = CurrentValue();
    StepEnabled enabled = StepNone;
    if (value < MaxValue)
        enabled |= StepUpEnabled;
    if (value > MinValue)
        enabled |= StepDownEnabled;
    return enabled;
}

void TSpinEditItem::stepBy(int steps)
{
    const int value = std::clamp(CurrentValue() + steps, MinValue, MaxValue);
    platform::Guard([&] {
        std::string text = IntToStr(value);
        SetText(text);
        if (OnValueToText)
            OnValueToText(this, value, text);
        SetText(text);
    });
}

void TSpinEditItem::EditDone(bool enterPressed) { OfferTypedText(*this, lineEdit(), acceptedText_, enterPressed); }

void TSpinEditItem::AcceptPendingText() { OfferTypedText(*this, lineEdit(), acceptedText_, false); }

void TComboBoxStrings::BeginUpdate()
{
    if (depth_++ == 0)
        box_.setUpdatesEnabled(false);
}

void TComboBoxStrings::EndUpdate()
{
    if (depth_ > 0 && --depth_ == 0)
        box_.setUpdatesEnabled(true);
}

TImageItem::TImageItem(const QString& name, QWidget* parent)
    : QLabel(parent)
{
    setObjectName(name);
}

void TImageItem::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        platform::Guard([&] { OnClick(this); });
}

}  // namespace fontconv
