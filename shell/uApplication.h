#pragma once
// The application object: an error thrown out of any event handler is caught here, handed to
// the registered handler (the main window logs it and shows it on the status line) and the
// program goes on.
#include <QApplication>
#include <functional>

class TVistrelApplication : public QApplication {
public:
    TVistrelApplication(int& argc, char** argv);
    // The arguments after the program's name (Qt's own options taken out) with their exact
    // bytes: a file name that is not UTF-8 reaches its file.
    const QStringList& RawArguments() const { return m_rawArguments; }
    bool notify(QObject* receiver, QEvent* event) override;
    // message, class name
    std::function<void(const QString&, const QString&)> OnException;

private:
    QStringList m_rawArguments;
};
