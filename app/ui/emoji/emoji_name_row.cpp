/*
 * Paints the emoji tile and builds the row that joins it to a picker and a name field. A pick is
 * passed on as a signal and leaves the tile as it is; the owner answers with setEmoji() if the
 * tile should change. The error line is made once with its text and then shown or hidden, while
 * the length hint is made when a limit is first set.
 */
#include "emoji_name_row.h"

#include <app/ui/emoji/emoji_glyph_cache.h>
#include <app/ui/emoji/emoji_picker.h>
#include <app/ui/emoji/emoji_picker_dialog.h>
#include <app/ui/focus_ring.h>
#include <app/ui/length_limit_hint.h>
#include <app/ui/overlay_host.h>
#include <app/ui/style/theme.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

EmojiTile::EmojiTile(Look look, QWidget* parent)
    : QWidget(parent)
    , m_look(look) {
    setFixedSize(look.size, look.size);
}

void EmojiTile::setEmoji(const QString& emoji) {
    if (m_emoji == emoji)
        return;
    m_emoji = emoji;
    update();
}

void EmojiTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(m_look.background));
    painter.drawRoundedRect(QRectF(rect()), m_look.radius, m_look.radius);
    // The glyph's box is the whole tile, so a pixmap drawn at the corner puts the emoji in the
    // centre.
    if (!m_emoji.isEmpty())
        painter.drawPixmap(
            0, 0,
            EmojiGlyphCache::glyph(m_emoji, m_look.fontSize, m_look.size, devicePixelRatioF()));
    if (hasFocus())
        FocusRing::paint(painter, QRectF(rect()), m_look.radius);
}

EmojiNameRow::EmojiNameRow(EmojiTile::Look look, int fieldSpacing, const QString& errorText,
                           SettingsProvider* settings, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);

    m_tile = new EmojiTile(look);
    m_tile->setObjectName(QStringLiteral("emojiTile"));
    m_tile->setAccessibleName(QStringLiteral("Choose emoji"));
    // Tab stops at the tile, which shows the focus ring; the popup takes its keys.
    m_tile->setFocusPolicy(Qt::TabFocus);
    // The popup is given the tile, and it is the popup that goes into the row's layout.
    m_popup = new EmojiPickerPopup(
        m_tile, [this](const QString& emoji) { emit emojiPicked(emoji); }, settings, this);
    row->addWidget(m_popup, 0, Qt::AlignTop);

    auto* fieldColumn = new QVBoxLayout;
    m_fieldColumn = fieldColumn;
    fieldColumn->setSpacing(fieldSpacing);
    m_field = new QLineEdit(this);
    fieldColumn->addWidget(m_field);

    m_error = new QLabel(errorText, this);
    m_error->setFont(Theme::font(errorFontSize));
    Theme::setWidgetColor(m_error, QPalette::WindowText, &Theme::Palette::dangerLight);
    // A hidden label takes no room in the layout, so showing the error makes the column taller.
    m_error->hide();
    fieldColumn->addWidget(m_error);
    // The stretch gives the field column the width left beside the tile.
    row->addLayout(fieldColumn, 1);
}

void EmojiNameRow::setEmoji(const QString& emoji) {
    m_tile->setEmoji(emoji);
}

void EmojiNameRow::setErrorShown(bool shown) {
    m_error->setVisible(shown);
}

// Later calls change the limit of the existing hint, so a second line is not added. The hint goes
// to the end of the column, below the error line.
void EmojiNameRow::limitLength(int maxLength) {
    if (m_limit) {
        m_limit->setMaxLength(maxLength);
        return;
    }
    m_limit = new LengthLimitHint(m_field, maxLength, this);
    m_fieldColumn->addWidget(m_limit);
}
