#pragma once

#include <QWidget>

class GoogleSignIn;
class OverlayHost;
class QPushButton;

// The small modal card "Continue in your browser" shown while a Google sign-in waits for
// the user in the web browser. Its "Cancel" (or Escape) ends the wait.
class BrowserSignInDialog : public QWidget {
    Q_OBJECT
public:
    explicit BrowserSignInDialog(QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return m_cancel; }

    // Shows the dialog in `host` whenever `google` starts waiting for the browser and
    // closes it when the wait ends; its "Cancel" cancels that sign-in.
    static void attach(GoogleSignIn& google, OverlayHost& host);

signals:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* m_cancel;
};
