#pragma once
#include "framework/widgets/GuiButtons.h"
#include "framework/widgets/GuiLabel.h"

#include <memory>

namespace ZEV {

// Shows the chosen file's name with a "Load" button, a clear button once a
// file is set, file drops onto it, and a right-click "Show in Finder" menu.
// The file chooser and the menu are asynchronous (no modal loops in hosts).
class FileLoader : public juce::Component, private juce::Button::Listener, public juce::FileDragAndDropTarget {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onBeforeFileOpen(FileLoader&) {}
        virtual void onFileLoad(FileLoader&) = 0;
    };

    FileLoader(const juce::String& filePattern, const juce::String& placeholderText, bool showFullPath);
    ~FileLoader() override;

    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;

    void setLoadedFile(const juce::File& file, juce::NotificationType notification);
    juce::File getLoadedFile() const { return loadedFile; }
    void setButtonText(const juce::String& text);
    void setButtonColors(juce::Colour buttonColour, juce::Colour textColour);
    void setFileExtensionWildCard(const juce::String& pattern);
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

private:
    void buttonClicked(juce::Button* button) override;
    void openChooser();

    Label fileLabel;
    juce::TextButton loadButton;
    juce::String filePattern;
    juce::ListenerList<Listener> listeners;
    juce::File loadedFile;
    CancelButton clearButton { "clear" };
    juce::String placeholder;
    bool showFullPath;
    // Kept while its dialog is open.
    std::unique_ptr<juce::FileChooser> chooser;
};

// A file loader with a name label on its left.
class FileLoaderWithLabel : public juce::Component, private FileLoader::Listener {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onBeforeFileOpen(FileLoaderWithLabel&) {}
        virtual void onFileLoad(FileLoaderWithLabel&) = 0;
    };

    FileLoaderWithLabel(const juce::String& labelText, const juce::String& filePattern,
                        const juce::String& placeholderText, bool showFullPath);
    ~FileLoaderWithLabel() override;

    void resized() override;
    void paintOverChildren(juce::Graphics& g) override;

    void setLoadedFile(const juce::File& file, juce::NotificationType notification);
    juce::File getLoadedFile() const { return loader.getLoadedFile(); }
    void setErrorState(bool error);
    void setButtonText(const juce::String& text);
    void setFileExtensionWildCard(const juce::String& pattern);
    void setLabelWidth(int width);
    int getLabelWidth() const { return (int)labelWidth; }
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

private:
    void onBeforeFileOpen(FileLoader& source) override;
    void onFileLoad(FileLoader& source) override;

    Label label;
    FileLoader loader;
    juce::ListenerList<Listener> listeners;
    float labelWidth = 110.0f;
    bool errorState = false;
};

// A button that asks its listeners whether to save, then asks the user for
// a file (confirming before it replaces one) and hands it to the listeners.
class FileSaverButton : public juce::Component, private juce::Button::Listener {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // Set proceed to true to let the save dialog open.
        virtual void onBeforeFileSave(FileSaverButton&, bool& proceed) = 0;
        virtual void onFileSave(FileSaverButton&, juce::File file) = 0;
    };

    FileSaverButton(const juce::String& buttonText, const juce::String& allowedFilePatterns);
    ~FileSaverButton() override;

    void resized() override;
    void setAllowedFilePatterns(const juce::String& patterns);
    // Kept for callers; the dialog always confirms before replacing a file.
    void warnAboutOverwritingFiles(bool warn);
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

private:
    void buttonClicked(juce::Button*) override;

    ActionTextButton button;
    juce::ListenerList<Listener> listeners;
    juce::String allowedPatterns;
    bool overwriteWarning = false;
    std::unique_ptr<juce::FileChooser> chooser;
};

} // namespace ZEV
