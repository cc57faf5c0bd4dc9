#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <functional>

// Plays the user's web browser in sign-in tests: it is handed the page the app opens,
// loads it (the test identity provider signs the user in and redirects back to the app)
// and follows redirects, like a browser whose user chose an account at once.
class TestBrowser : public QObject {
    Q_OBJECT
public:
    explicit TestBrowser(QObject* parent = nullptr);

    // What the app calls to open a page. While `autoVisit` is off the page is only noted,
    // as if the user left the browser alone.
    std::function<bool(const QUrl&)> opener();
    bool autoVisit = true;

    // Loads `url` and follows redirects; `loaded` (status, or 0 when nothing answered)
    // is emitted when done.
    void visit(const QUrl& url);

    int loading = 0;     // visits not finished yet
    QList<QUrl> opened;  // pages the app opened, in order
    int lastStatus = -1; // HTTP status of the last page loaded; 0 when nothing answered
    QUrl lastUrl;        // where the last visit ended

signals:
    void loaded(int status);

private:
    QNetworkAccessManager m_network;
};
