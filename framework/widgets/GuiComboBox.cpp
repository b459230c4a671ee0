/*
 * Wraps a JUCE combo box and a label in one component and reports to its own listeners. The inner
 * combo opens its menu itself, so that listeners hear before it opens and after it closes. A
 * choice travels from the menu to menuClosed, then to setSelectedId, and arrives later in
 * comboBoxChanged, which passes index and text on. Listeners may delete the component during a
 * call, so the menu code checks for that before it touches any member again.
 */
#include "framework/widgets/GuiComboBox.h"

#include "framework/base/Colours.h"

namespace ZEV {

void ComboBox::ComboInternal::showPopup()
{
    // Made before the listeners are called, so that it can tell afterwards whether one of them
    // deleted this combo.
    juce::Component::BailOutChecker checker(this);
    owner.listeners.callChecked(checker, [this](ZEV::ComboBox::Listener& l) { l.onComboMenuOpen(owner); });
    if (checker.shouldBailOut())
        return;
    // Read after the listeners, which may have filled or emptied the list. An empty menu opens no
    // window and so never reaches menuClosed; hidePopup clears the open state here instead, so
    // that a later click works.
    if (getNumItems() == 0)
        hidePopup();

    auto& menu = *getRootMenu();
    int const selected = getSelectedId();
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();) {
        auto& item = it.getItem();
        // Separators and headings have id 0 and are skipped. The ticks are written into the
        // combo's own menu, so the old tick has to be cleared as well as the new one set.
        if (item.itemID != 0)
            item.isTicked = item.itemID == selected;
    }

    auto options = juce::PopupMenu::Options()
                       .withTargetComponent(this)
                       .withItemThatMustBeVisible(selected)
                       .withMinimumWidth(getWidth())
                       .withMaximumNumColumns(1)
                       .withStandardItemHeight(getHeight());
    // The callback gets null when the combo is gone by the time the menu closes.
    menu.showMenuAsync(options, juce::ModalCallbackFunction::forComponent(
                                    +[](int result, ComboInternal* self) {
                                        if (self != nullptr)
                                            self->menuClosed(result);
                                    },
                                    this));
}

void ComboBox::ComboInternal::menuClosed(int result)
{
    // Clears the combo's open state first, so that it is already closed when the listeners are
    // told.
    hidePopup();
    juce::Component::BailOutChecker checker(this);
    owner.listeners.callChecked(checker, [this](ZEV::ComboBox::Listener& l) { l.onComboMenuClose(owner); });
    // A result of 0 means the menu was dismissed without a choice. The listeners above still saw
    // the old selection; the new one is announced asynchronously, and choosing the selected item
    // again announces nothing.
    if (!checker.shouldBailOut() && result != 0)
        setSelectedId(result, juce::sendNotificationAsync);
}

ComboBox::ComboBox(const juce::String&) : combo(*this)
{
    combo.setColour(juce::ComboBox::backgroundColourId, Colours::CardBackground);
    combo.setColour(juce::ComboBox::textColourId, juce::Colours::white);
    combo.setColour(juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    combo.setColour(juce::ComboBox::buttonColourId, juce::Colours::transparentBlack);
    combo.setColour(juce::ComboBox::arrowColourId, juce::Colours::white);
    combo.addListener(this);
    addAndMakeVisible(combo);
    addAndMakeVisible(label);
    setSize(350, 25);
}

ComboBox::~ComboBox() { combo.removeListener(this); }

void ComboBox::resized()
{
    if (labelRemoved) {
        combo.setBounds(getLocalBounds());
        return;
    }
    // The width is cut to whole pixels, and the combo takes the rest: with a label width of 100.7
    // in a width of 350, the label gets 100 and the combo 250.
    label.setBounds(0, 0, (int)labelWidth, getHeight());
    combo.setBounds(label.getRight(), 0, getWidth() - label.getRight(), getHeight());
}

void ComboBox::comboBoxChanged(juce::ComboBox*)
{
    // With nothing selected the index is -1 and the text empty. Both are captured by value, so
    // each listener gets the same pair even if an earlier one changes the items.
    int const index = combo.getSelectedItemIndex();
    juce::String const text = combo.getItemText(index);
    listeners.callChecked(juce::Component::BailOutChecker(this),
                          [this, index, text](Listener& l) { l.onComboBoxChange(*this, index, text); });
}

void ComboBox::setLabelText(const juce::String& text) { label.setText(text, juce::dontSendNotification); }

void ComboBox::setLabelWidthPixels(float width)
{
    labelWidth = width;
    resized();
}

float ComboBox::getLabelWidthPixels() const { return labelWidth; }

void ComboBox::removeLabel(bool remove)
{
    labelRemoved = remove;
    // The label is a member and keeps its text while removed. Bounds are not touched here; they
    // follow at the next resized(), which setLabelWidthPixels also triggers.
    if (remove)
        removeChildComponent(&label);
    else
        addAndMakeVisible(label);
}

void ComboBox::setNewComboBackgroundColour(juce::Colour colour)
{
    combo.setColour(juce::ComboBox::backgroundColourId, colour);
}

void ComboBox::addListener(Listener* l) { listeners.add(l); }
void ComboBox::removeListener(Listener* l) { listeners.remove(l); }

void ComboBox::addItem(const juce::String& text, int itemId) { combo.addItem(text, itemId); }
// Ids count up from firstItemId: three items from 1 get 1, 2 and 3. No item may have id 0, which
// stands for no selection.
void ComboBox::addItemList(const juce::StringArray& items, int firstItemId) { combo.addItemList(items, firstItemId); }
int ComboBox::getNumItems() const { return combo.getNumItems(); }
juce::String ComboBox::getItemText(int index) const { return combo.getItemText(index); }
int ComboBox::getSelectedId() const { return combo.getSelectedId(); }
// With dontSendNotification the selection changes silently and comboBoxChanged does not run.
void ComboBox::setSelectedId(int id, juce::NotificationType n) { combo.setSelectedId(id, n); }
int ComboBox::getSelectedItemIndex() const { return combo.getSelectedItemIndex(); }
void ComboBox::changeItemText(int itemId, const juce::String& text) { combo.changeItemText(itemId, text); }
void ComboBox::setItemEnabled(int itemId, bool enabled) { combo.setItemEnabled(itemId, enabled); }
bool ComboBox::isItemEnabled(int itemId) const { return combo.isItemEnabled(itemId); }
void ComboBox::setTextWhenNothingSelected(const juce::String& text) { combo.setTextWhenNothingSelected(text); }
void ComboBox::clear(juce::NotificationType n) { combo.clear(n); }
int ComboBox::indexOfItemId(int itemId) const { return combo.indexOfItemId(itemId); }
// A heading is not an item: it does not count in getNumItems and does not shift the item indices.
void ComboBox::addSectionHeading(const juce::String& heading) { combo.addSectionHeading(heading); }

} // namespace ZEV
