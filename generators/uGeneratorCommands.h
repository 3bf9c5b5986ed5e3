#pragma once
// The generator commands of the main window served by this library: bar codes, QR codes,
// the sphere, textures and ASCII art. Each asks through a replaceable question, so tests answer it.
#include <QObject>
#include <QString>
#include <functional>

#include "uDLGASCII.h"

class QDialog;
class IVistrelServices;

class TGeneratorCommands : public QObject {
    Q_OBJECT
public:
    explicit TGeneratorCommands(IVistrelServices& services);

    void actGeneratorBarCodeExecute();
    void actGeneratorQRCodeExecute();
    void actGeneratorSphereExecute();
    void actGeneratorPerlinExecute();
    void actGeneratorASCIIExecute();

    // One line of text: the text on OK, an empty text on Cancel.
    std::function<QString(const QString& caption, const QString& prompt, const QString& def)> AskText;
    // Shows a modal dialog (already filled) and returns its result.
    std::function<int(QDialog& dialog)> ExecDialog;
    // File questions and inner dialogs of the ASCII art dialog (empty: the real ones).
    TfrmDLGASCII::Hooks AsciiHooks;

private:
    void saveSettings(class TBigIniFile& ini);
    IVistrelServices& m_w;
};

// Connects the commands above to every main window made from now on; called once at start-up.
void RegisterGeneratorCommands();
