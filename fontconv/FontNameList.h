#pragma once
// The font-name list: each entry drawn in its own face through the font engine, one and a half
// times the list's normal height. Entries are rendered when first shown and kept.
#include <QHash>
#include <QImage>
#include <QStyledItemDelegate>

namespace fontconv {

class TFormKWOX;

class FontNameDelegate : public QStyledItemDelegate {
public:
    FontNameDelegate(TFormKWOX& form, QObject* parent);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The entry's name drawn black on white in the face and size the window chose for it.
    QImage Rendering(int row) const;

    // The window is going away: from now on the entries are plain text of the normal height.
    void Detach() { form_ = nullptr; }

private:
    TFormKWOX* form_;
    mutable QHash<QString, QImage> cache_;
};

}  // namespace fontconv
