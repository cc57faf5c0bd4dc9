#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

class SettingsProvider;

// The emoji picked lately, most recent first, kept by the settings store so that they
// come back on the next run. Holds emoji indices of the catalog; unknown texts read
// from the store are dropped.
class EmojiRecents : public QObject {
    Q_OBJECT
public:
    static constexpr int maxCount = 28;

    // Without a store the list lasts as long as this object. Starts loading at once.
    explicit EmojiRecents(SettingsProvider* settings, QObject* parent = nullptr);

    // The one list of a store, made at the first call and owned by the store, so that
    // every picker of the run shares it and it is read from disk once.
    static EmojiRecents* of(SettingsProvider& settings);

    const QList<int>& items() const { return m_items; }
    bool isLoaded() const { return m_loaded; }

    // Moves `emoji` to the front and saves the list.
    void add(int emoji);

    // Completes when the stored list has been read (at once when it has been).
    QCoro::Task<> waitLoaded();

signals:
    void changed();
    void loaded();

private:
    QCoro::Task<> load();
    QCoro::Task<> save(QStringList texts);

    QPointer<SettingsProvider> m_settings;
    QList<int> m_items;
    bool m_loaded = false;
};
