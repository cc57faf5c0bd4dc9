#pragma once

#include <QWidget>

class GoogleSignIn;
class OverlayHost;

// The small modal card "Continue in your browser" shown while a Google sign-in waits for
// the user in the web browser. Its "Cancel" (or Escape) ends the wait.
class BrowserSignInDialog : public QWidget {
    Q_OBJECT
public:
    explicit BrowserSignInDialog(QWidget* parent = nullptr);

    // Shows the dialog in `host` whenever `google` starts waiting for the browser and
    // closes it when the wait ends; its "Cancel" cancels that sign-in.
    static void attach(GoogleSignIn& google, OverlayHost& host);

signals:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
