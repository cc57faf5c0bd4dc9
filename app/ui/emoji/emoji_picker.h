#pragma once

#include <app/ui/emoji/emoji_catalog.h>

#include <QPointer>
#include <QWidget>

class EmojiCategoryBar;
class EmojiGridView;
class EmojiRecents;
class EmojiSkinToneButton;
class EmojiSkinTonePanel;
class QLineEdit;

// How an emoji picker looks and reads.
struct EmojiPickerConfig {
    int glyphSize = 24;
    int cellSize = 36;
    int categoryIconSize = 24;
    QString searchHint = QStringLiteral("Search");
    QString searchResultsTitle = QStringLiteral("Search Results");
    QString skinToneTitle = QStringLiteral("Skin Tone");
    QString recentsTitle = QStringLiteral("Recently Used");
    QString noResultsText = QStringLiteral("No emoji found");
    EmojiCatalog::SkinTone initialSkinTone = EmojiCatalog::SkinTone::Neutral;
};

// Browses every emoji by category, searches them by name and keyword, applies a skin
// tone to those that take one and lists the recently picked ones first. Fills the box it
// is given; reports each pick once, as the emoji's text.
class EmojiPicker : public QWidget {
    Q_OBJECT
public:
    // Without `recents` there is no recently-used section.
    explicit EmojiPicker(EmojiPickerConfig config = {}, EmojiRecents* recents = nullptr,
                         QWidget* parent = nullptr);

    // Draws, in idle time while `context` lives, the glyphs a new picker shows first, so
    // that it opens at once.
    static void warmUp(const EmojiPickerConfig& config, EmojiRecents* recents, QWidget* context);

    const EmojiPickerConfig& config() const { return m_config; }
    EmojiCatalog::SkinTone skinTone() const { return m_tone; }
    void setSkinTone(EmojiCatalog::SkinTone tone);
    bool isSearching() const;

    QLineEdit* searchField() const { return m_search; }
    void setSkinTonePanelVisible(bool visible);

signals:
    void emojiPicked(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildHeader();
    void rebuild(bool keepPosition);
    void updateTabs();
    void showCategory(int tab);
    void pick(int emoji);
    void pickFirstResult();
    QList<int> toned(const QList<int>& emoji) const;
    bool hasRecents() const;
    void placeSkinTonePanel();

    EmojiPickerConfig m_config;
    QPointer<EmojiRecents> m_recents;
    EmojiCatalog::SkinTone m_tone;
    EmojiCategoryBar* m_categories = nullptr;
    QLineEdit* m_search = nullptr;
    EmojiSkinToneButton* m_toneButton = nullptr;
    EmojiSkinTonePanel* m_tonePanel = nullptr;
    EmojiGridView* m_grid = nullptr;
};
