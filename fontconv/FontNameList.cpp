/*
 * Draws each entry of the font-name box in its own face. Rendering asks the window for the entry's
 * font, draws the name into an engine bitmap sized to the text's extent and caches the picture by
 * name. paint multiplies that picture onto the row's styled background. After Detach, sizeHint
 * keeps the base height and Rendering returns a null image, so paint draws plain text.
 */
#include "fontconv/FontNameList.h"

#include <QApplication>
#include <QPainter>

#include "fontconv/KWOX2_u.h"
#include "fontconv/PreviewImage.h"
#include "platform/QtMessageSink.h"

namespace fontconv {

FontNameDelegate::FontNameDelegate(TFormKWOX& form, QObject* parent)
    : QStyledItemDelegate(parent),
      form_(&form)
{}

QSize FontNameDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (!form_)
        return size;
    int height = size.height();
    form_->iFontNameMeasureHeight(height);
    size.setHeight(height);
    return size;
}

QImage FontNameDelegate::Rendering(int row) const
{
    if (!form_)
        return {};
    const QString name = form_->iFontName->itemText(row);
    // The cache is keyed by the entry's text, so entries with one name share a picture; a null
    // result is cached too and is not retried.
    if (auto found = cache_.constFind(name); found != cache_.constEnd())
        return *found;

    platform::Bitmap bitmap(1, 1);
    platform::TextCanvas canvas(bitmap);
    bool drawDefault = true;
    // The window's handler may clear drawDefault; that, like an empty extent, leaves the image
    // null.
    form_->iFontNameDrawItem(canvas.Font, row, drawDefault);
    const std::string text = ToCharsetText(name.toStdString(), static_cast<std::uint8_t>(canvas.GetTextCharset()));
    const platform::TextSize extent = canvas.TextExtent(text);
    QImage image;
    if (drawDefault && extent.cx > 0 && extent.cy > 0) {
        bitmap.SetSize(extent.cx, extent.cy);
        bitmap.GetCanvas().BrushColor = platform::ColorWhite;
        bitmap.GetCanvas().FillRect({0, 0, extent.cx, extent.cy});
        canvas.TextOut(0, 0, text);
        image = ToQImage(bitmap);
    }
    cache_.insert(name, image);
    return image;
}

void FontNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // The background is drawn without its text, so only the rendered picture shows the name.
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    QImage image;
    // A null image here, whether the rendering gave none or did not finish, falls back to the
    // delegate's plain text drawing.
    platform::Guard([&] { image = Rendering(index.row()); });
    if (image.isNull()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Black on white multiplied onto the row: the text keeps the highlight of a selected entry.
    painter->save();
    painter->setClipRect(option.rect);
    painter->setCompositionMode(QPainter::CompositionMode_Multiply);
    // Centres the picture vertically in the row; a picture taller than the row gives a negative
    // offset, and the clip keeps it inside the row.
    const int y = option.rect.top() + (option.rect.height() - image.height()) / 2;
    painter->drawImage(QPoint(option.rect.left() + 2, y), image);
    painter->restore();
}

}  // namespace fontconv
