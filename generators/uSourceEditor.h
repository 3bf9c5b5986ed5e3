#pragma once
// The gallery tab's style-sheet and introduction editors: a source editor with syntax colouring
// (QScintilla, which brings Qt Print Support with it) from the module libvistrel_editor, loaded
// when the first such editor is made. Without the module a plain text editor stands in.
#include <QString>
#include <functional>

class QWidget;

enum class SourceLanguage { Css, Html };

// One editor; it is its widget (owned by the widget's parent) and goes with it.
class ISourceEditor {
public:
    virtual ~ISourceEditor() = default;
    virtual QWidget* Widget() = 0;
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
    virtual void Clear() = 0;
    virtual QString SelectedText() const = 0;
    virtual void ReplaceSelectedText(const QString& text) = 0;
    virtual void SelectAll(bool select) = 0;
    virtual void Copy() = 0;
    virtual void Cut() = 0;
    virtual void Paste() = 0;
    // Called on every change of the text, by typing or by the calls above.
    virtual void SetOnChanged(std::function<void()> changed) = 0;
    // Empty for the colouring editor; for the plain stand-in, why the module is not used.
    virtual QString Limitation() const = 0;
};

struct TEditorModuleApi {
    int Size = sizeof(TEditorModuleApi);
    // UTF-8, Unix line ends, line numbers in the margin.
    ISourceEditor* (*CreateEditor)(SourceLanguage language, QWidget* parent);
};

// The module's editor, or the plain stand-in when the module cannot be loaded.
ISourceEditor* CreateSourceEditor(SourceLanguage language, QWidget* parent);
