/*
 * Keeps a short list of picked emoji in memory and mirrors it to the settings store as texts. The
 * constructor starts load(), which merges the stored entries behind picks made meanwhile and then
 * emits loaded(). add() updates the list at once and saves in the background.
 */
#include "emoji_recents.h"

#include <app/providers/settings_provider.h>
#include <app/ui/emoji/emoji_catalog.h>
#include <app/utils/errors.h>
#include <app/utils/log.h>

#include <qcoro/qcorosignal.h>

namespace {

// Keeps the first occurrence and cuts the end: adding 5 to {3, 5, 7} gives {5, 3, 7}.
QList<int> merged(QList<int> front, const QList<int>& back) {
    for (int emoji : back)
        if (!front.contains(emoji))
            front.append(emoji);
    return front.mid(0, EmojiRecents::maxCount);
}

} // namespace

EmojiRecents::EmojiRecents(SettingsProvider* settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings) {
    // Runs up to its first wait; without a store it finishes here, before anyone can connect to
    // loaded().
    load();
}

EmojiRecents* EmojiRecents::of(SettingsProvider& settings) {
    if (auto* recents = settings.findChild<EmojiRecents*>(QString(), Qt::FindDirectChildrenOnly))
        return recents;
    return new EmojiRecents(&settings, &settings);
}

void EmojiRecents::add(int emoji) {
    if (emoji < 0 || emoji >= EmojiCatalog::count())
        return;
    m_items = merged({emoji}, m_items);
    emit changed();
    QStringList texts;
    for (int item : m_items)
        texts.append(EmojiCatalog::text(item));
    save(texts);
}

QCoro::Task<> EmojiRecents::waitLoaded() {
    if (!m_loaded)
        co_await qCoro(this, &EmojiRecents::loaded);
}

QCoro::Task<> EmojiRecents::load() {
    // The object may be destroyed during the wait, so members are off limits until this is
    // checked.
    QPointer self(this);
    QStringList stored;
    if (m_settings) {
        try {
            // After a failed read the list counts as loaded, just without stored entries.
            stored = co_await m_settings->recentEmoji();
        } catch (const std::exception& e) {
            qCWarning(lcApp) << "Could not read the recent emoji:" << errorText(e);
        }
        if (!self)
            co_return;
    }
    QList<int> items;
    for (const QString& text : stored) {
        const int emoji = EmojiCatalog::indexOf(text);
        if (emoji >= 0 && !items.contains(emoji))
            items.append(emoji);
    }
    m_loaded = true;
    // Picks made while reading come first.
    const bool grew = !items.isEmpty();
    m_items = merged(m_items, items);
    if (grew)
        emit changed();
    emit loaded();
}

QCoro::Task<> EmojiRecents::save(QStringList texts) {
    if (!m_settings)
        co_return;
    try {
        co_await m_settings->setRecentEmoji(texts);
    } catch (const std::exception& e) {
        qCWarning(lcApp) << "Could not save the recent emoji:" << errorText(e);
    }
}
