/*
 * Lets the user pick a file to open or a place to save, and passes the result to registered
 * listeners. A chooser result, a drop and a press of the clear button all end in
 * FileLoader::setLoadedFile, which stores the file, tells the listeners and then updates the
 * display. FileLoaderWithLabel owns such a loader, listens to it and repeats its two events to its
 * own listeners with itself as the source. FileSaverButton asks its listeners for permission
 * before it shows a dialog, and leaves the writing of the file to them.
 */
#include "framework/widgets/GuiFiles.h"

#include "framework/base/Colours.h"

namespace ZEV {

FileLoader::FileLoader(const juce::String& pattern, const juce::String& placeholderText, bool fullPath)
    : filePattern(pattern), placeholder(placeholderText), showFullPath(fullPath)
{
    loadButton.setColour(juce::TextButton::buttonColourId, Colours::TextButtonBackground);
    loadButton.setColour(juce::TextButton::textColourOffId, juce::Colours::black);
    loadButton.setColour(juce::TextButton::textColourOnId, juce::Colours::black);
    loadButton.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    loadButton.setButtonText("Load");

    fileLabel.setColour(juce::Label::backgroundColourId, Colours::DarkComponentBackground);
    fileLabel.setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    fileLabel.setColour(juce::Label::textColourId, juce::Colours::darkgrey.brighter(0.4f));
    fileLabel.setText(placeholder, juce::dontSendNotification);
    // The label is a child that receives its own clicks, so mouseDown would not hear of them
    // without this.
    fileLabel.addMouseListener(this, false);
    // Keeps the letters at full width, so a long name is cut short instead of squeezed.
    fileLabel.setMinimumHorizontalScale(1.0f);
    fileLabel.setBorderSize(juce::BorderSize<int>(8));

    addAndMakeVisible(fileLabel);
    addAndMakeVisible(loadButton);
    // Added hidden; setLoadedFile shows it once an existing file is set.
    addChildComponent(clearButton);
    clearButton.setColour(juce::TextButton::buttonColourId, Colours::Background);
    loadButton.addListener(this);
    clearButton.addListener(this);
    // Runs resized(), so it comes after the children and their texts are set up.
    setSize(350, 25);
}

FileLoader::~FileLoader()
{
    fileLabel.removeMouseListener(this);
    loadButton.removeListener(this);
    clearButton.removeListener(this);
}

// Lays out from the right: the load button takes the width of its text, the clear button 80% of
// the height when visible, and the label the rest. At 350 by 25 with a 50 pixel load button, the
// label gets 280 pixels while the clear button (20) shows, and 300 while it is hidden.
void FileLoader::resized()
{
    int const w = getWidth(), h = getHeight();
    loadButton.changeWidthToFitText();
    int const c = loadButton.getWidth();
    int const a = (int)((float)h * 0.8f);
    clearButton.setSize(a, a);
    int const b = clearButton.isVisible() ? a : 0;
    fileLabel.setBounds(0, 0, w - b - c, h);
    clearButton.setBounds(w - c - b, 0, b, h);
    loadButton.setBounds(w - c, 0, c, h);
}

void FileLoader::buttonClicked(juce::Button* button)
{
    if (button == &loadButton) {
        // A listener may delete this loader during the call; the checker then stops the remaining
        // calls and keeps openChooser from running on a dead object.
        juce::Component::BailOutChecker checker(this);
        listeners.callChecked(checker, [this](Listener& l) { l.onBeforeFileOpen(*this); });
        if (!checker.shouldBailOut())
            openChooser();
    } else if (button == &clearButton) {
        setLoadedFile(juce::File(), juce::sendNotification);
    }
}

// Returns at once; the result arrives later in the callback. The chooser is a member because it
// must outlive this call, and a new one replaces the one before.
void FileLoader::openChooser()
{
    chooser = std::make_unique<juce::FileChooser>("Choose a new file", juce::File(), filePattern, true);
    juce::Component::SafePointer<FileLoader> self(this);
    chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [self](const juce::FileChooser& fc) {
                             auto const result = fc.getResult();
                             // Cancelling gives an empty File, which leaves the current file as it
                             // is. The SafePointer turns null if the loader was deleted in the
                             // meantime.
                             if (self != nullptr && result != juce::File())
                                 self->setLoadedFile(result, juce::sendNotification);
                         });
}

// Any notification type but dontSendNotification calls the listeners directly, before this
// returns. A path that isn't an existing file is still stored and reported, but the label shows
// the placeholder and the clear button stays hidden.
void FileLoader::setLoadedFile(const juce::File& file, juce::NotificationType notification)
{
    // Stored before the listeners are called, since onFileLoad passes only the loader and they
    // read the file through getLoadedFile().
    loadedFile = file;
    if (notification != juce::dontSendNotification) {
        juce::Component::BailOutChecker checker(this);
        listeners.callChecked(checker, [this](Listener& l) { l.onFileLoad(*this); });
        // Past this point members are used again, which is not possible if a listener has deleted
        // the loader.
        if (checker.shouldBailOut())
            return;
    }
    fileLabel.setTooltip(file.getFullPathName());
    bool const exists = file.existsAsFile();
    fileLabel.setText(exists ? (showFullPath ? file.getFullPathName() : file.getFileName()) : placeholder,
                      juce::dontSendNotification);
    clearButton.setVisible(exists);
    // The clear button's visibility changes the layout although the size stays the same, so JUCE
    // would not call this by itself.
    resized();
}

void FileLoader::mouseDown(const juce::MouseEvent& e)
{
    // Clicks on the loader's own area arrive here too, so the source is checked as well as the
    // button.
    if (e.eventComponent != &fileLabel || !e.mods.isRightButtonDown() || fileLabel.getText().isEmpty())
        return;
    juce::PopupMenu menu;
    menu.addItem(1, "Show in Finder");
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&fileLabel),
                       juce::ModalCallbackFunction::forComponent(
                           +[](int result, FileLoader* self) {
                               // The result is 0 when the menu is dismissed, and self is null if
                               // the loader was deleted while the menu was open.
                               if (self != nullptr && result == 1)
                                   self->loadedFile.revealToUser();
                           },
                           this));
}

void FileLoader::setButtonText(const juce::String& text)
{
    loadButton.setButtonText(text);
    // The load button is as wide as its text, so new text moves the other two children.
    resized();
}

void FileLoader::setButtonColors(juce::Colour buttonColour, juce::Colour textColour)
{
    loadButton.setColour(juce::TextButton::buttonColourId, buttonColour);
    loadButton.setColour(juce::TextButton::textColourOffId, textColour);
}

// Used by the next chooser and the next drag; a dialog already open keeps its pattern.
void FileLoader::setFileExtensionWildCard(const juce::String& pattern) { filePattern = pattern; }

void FileLoader::addListener(Listener* l) { listeners.add(l); }
void FileLoader::removeListener(Listener* l) { listeners.remove(l); }

// Only the first dragged file is tested, as it is the one filesDropped loads. With "*.wav", a drag
// of a.wav and b.txt is accepted, and the same two in reverse order are refused. An empty pattern
// accepts everything.
bool FileLoader::isInterestedInFileDrag(const juce::StringArray& files)
{
    if (filePattern.isEmpty())
        return true;
    if (files.isEmpty())
        return false;
    juce::WildcardFileFilter const filter(filePattern, {}, {});
    return filter.isFileSuitable(juce::File(files[0]));
}

void FileLoader::fileDragEnter(const juce::StringArray&, int, int)
{
    fileLabel.setColour(juce::Label::outlineColourId, juce::Colours::lightgrey);
}

void FileLoader::fileDragExit(const juce::StringArray&)
{
    fileLabel.setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
}

void FileLoader::filesDropped(const juce::StringArray& files, int, int)
{
    // A drop also ends the drag, so the highlight from fileDragEnter is taken away here too.
    fileLabel.setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    if (!files.isEmpty())
        setLoadedFile(juce::File(files[0]), juce::sendNotification);
}

FileLoaderWithLabel::FileLoaderWithLabel(const juce::String& labelText, const juce::String& filePattern,
                                         const juce::String& placeholderText, bool showFullPath)
    : label({}, labelText), loader(filePattern, placeholderText, showFullPath)
{
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    label.setJustificationType(juce::Justification::left);
    addAndMakeVisible(label);
    addAndMakeVisible(loader);
    // The loader is a member, so its events reach the outer listeners through this object alone.
    loader.addListener(this);
    setSize(350, 25);
}

FileLoaderWithLabel::~FileLoaderWithLabel() { loader.removeListener(this); }

// The label takes its width from the left and the loader gets what remains: 350 pixels with the
// default 110 leave 240.
void FileLoaderWithLabel::resized()
{
    auto area = getLocalBounds();
    label.setBounds(area.removeFromLeft((int)labelWidth));
    loader.setBounds(area);
}

// Drawn after the children, because the loader would cover a frame drawn in paint().
void FileLoaderWithLabel::paintOverChildren(juce::Graphics& g)
{
    if (!errorState)
        return;
    g.setColour(Colours::ErrorStateColor);
    g.drawRect(loader.getBounds(), 1);
}

// With a notification, the loader calls back into onFileLoad below, which informs this component's
// own listeners.
void FileLoaderWithLabel::setLoadedFile(const juce::File& file, juce::NotificationType notification)
{
    loader.setLoadedFile(file, notification);
}

void FileLoaderWithLabel::setErrorState(bool error)
{
    errorState = error;
    repaint();
}

void FileLoaderWithLabel::setButtonText(const juce::String& text) { loader.setButtonText(text); }

void FileLoaderWithLabel::setFileExtensionWildCard(const juce::String& pattern)
{
    loader.setFileExtensionWildCard(pattern);
}

void FileLoaderWithLabel::setLabelWidth(int width)
{
    labelWidth = (float)width;
    resized();
}

void FileLoaderWithLabel::addListener(Listener* l) { listeners.add(l); }
void FileLoaderWithLabel::removeListener(Listener* l) { listeners.remove(l); }

void FileLoaderWithLabel::onBeforeFileOpen(FileLoader& source)
{
    // The checker watches this component, so the calls stop if a listener deletes it.
    if (&source == &loader)
        listeners.callChecked(juce::Component::BailOutChecker(this), [this](Listener& l) { l.onBeforeFileOpen(*this); });
}

void FileLoaderWithLabel::onFileLoad(FileLoader& source)
{
    if (&source == &loader)
        listeners.callChecked(juce::Component::BailOutChecker(this), [this](Listener& l) { l.onFileLoad(*this); });
}

FileSaverButton::FileSaverButton(const juce::String& buttonText, const juce::String& allowedFilePatterns)
    : allowedPatterns(allowedFilePatterns)
{
    button.setButtonText(buttonText);
    button.addListener(this);
    addAndMakeVisible(button);
}

FileSaverButton::~FileSaverButton() { button.removeListener(this); }

void FileSaverButton::resized() { button.setBounds(getLocalBounds()); }

void FileSaverButton::setAllowedFilePatterns(const juce::String& patterns) { allowedPatterns = patterns; }

void FileSaverButton::warnAboutOverwritingFiles(bool warn) { overwriteWarning = warn; }

void FileSaverButton::addListener(Listener* l) { listeners.add(l); }
void FileSaverButton::removeListener(Listener* l) { listeners.remove(l); }

// All listeners share one proceed flag that starts as false, so the last one to write it decides.
// If none sets it, no dialog opens.
void FileSaverButton::buttonClicked(juce::Button*)
{
    bool proceed = false;
    juce::Component::BailOutChecker checker(this);
    listeners.callChecked(checker, [this, &proceed](Listener& l) { l.onBeforeFileSave(*this, proceed); });
    // The bail-out test must come first: if a listener deleted this button, the listener list is
    // gone too.
    if (checker.shouldBailOut() || listeners.isEmpty() || !proceed)
        return;

    chooser = std::make_unique<juce::FileChooser>("File to save", juce::File(), allowedPatterns, true);
    juce::Component::SafePointer<FileSaverButton> self(this);
    chooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                             | juce::FileBrowserComponent::warnAboutOverwriting,
                         [self](const juce::FileChooser& fc) {
                             auto const result = fc.getResult();
                             // Cancelling returns an empty File, and the listeners then hear
                             // nothing.
                             if (self == nullptr || result == juce::File())
                                 return;
                             // The list belongs to the button, so a listener that deletes it must
                             // end the loop; the checker sees to that.
                             self->listeners.callChecked(juce::Component::BailOutChecker(self.getComponent()),
                                                         [&](Listener& l) { l.onFileSave(*self, result); });
                         });
}

} // namespace ZEV
