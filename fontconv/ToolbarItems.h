#pragma once
// The toolbar items of the converter window as Qt widgets, with the events the window binds:
// a typed entry accepted with Enter or on leaving the box (OnAcceptText: the handler may change
// the text or refuse it, a refused text restores the box; the window accepts a pending entry
// before each of its actions too), a choice from the list (OnItemClick,
// OnChange), a step of the spin buttons (OnValueToText) and a click on a picture (OnClick).
// Texts set from code raise no event.
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <functional>
#include <string>
#include <vector>

#include "platform/TStrings.h"

namespace fontconv {

using AcceptTextEvent = std::function<void(QObject* sender, std::string& newText, bool& accept)>;

class TComboBoxItem : public QComboBox {
public:
    TComboBoxItem(const QString& name, bool editable, QWidget* parent = nullptr);

    int Tag = 0;
    AcceptTextEvent OnAcceptText;
    std::function<void(QObject* sender)> OnItemClick;
    std::function<void(QObject* sender, const std::string& text)> OnChange;

    // The item's text: the accepted edit text of an editable box, the chosen entry otherwise.
    std::string Text() const;
    void SetText(const std::string& text);
    std::string Entry(int index) const { return itemText(index).toStdString(); }
    void SetEntries(const std::vector<std::string>& entries);
    // Offers a typed text that differs from the accepted one to OnAcceptText, as Enter would.
    void AcceptPendingText();

private:
    void EditDone(bool enterPressed);
    void Chosen(int index);

    QString acceptedText_;
};

class TSpinEditItem : public QAbstractSpinBox {
public:
    explicit TSpinEditItem(const QString& name, QWidget* parent = nullptr);

    int Tag = 0;
    int MinValue = 0;
    int MaxValue = 128;
    AcceptTextEvent OnAcceptText;
    std::function<void(QObject* sender, double value, std::string& text)> OnValueToText;

    std::string Text() const;
    void SetText(const std::string& text);
    QLineEdit* Editor() const { return lineEdit(); }
    // Offers a typed text that differs from the accepted one to OnAcceptText, as Enter would.
    void AcceptPendingText();

    void stepBy(int steps) override;
    QSize sizeHint() const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int CurrentValue() const;
    void EditDone(bool enterPressed);

    QString acceptedText_;
};

// The entries of a box as the class library's string list, for the components that fill one.
class TComboBoxStrings : public platform::TStrings {
public:
    explicit TComboBoxStrings(QComboBox& box)
        : box_(box)
    {}
    void BeginUpdate() override;
    void EndUpdate() override;
    void Clear() override { box_.clear(); }
    void Add(const std::string& text) override { box_.addItem(QString::fromStdString(text)); }

private:
    QComboBox& box_;
    int depth_ = 0;
};

// A picture that reports clicks (TImage's OnClick).
class TImageItem : public QLabel {
public:
    explicit TImageItem(const QString& name, QWidget* parent = nullptr);
    int Tag = 0;
    std::function<void(QObject* sender)> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace fontconv
