/*
 * Wraps a juce::ComboBox and a text label in one component, with its own listener interface in
 * place of JUCE's. The wrapper listens privately to the inner combo, while that combo holds a
 * reference back to the wrapper for its menu events. Items are addressed in two ways, by id and by
 * position, and the two must not be mixed.
 */
#pragma once
#include "framework/widgets/GuiLabel.h"

namespace ZEV {

// A labelled combo box that tells its listeners when its menu opens and
// closes, and which item was chosen.
class ComboBox : public juce::Component, private juce::ComboBox::Listener {
public:
    // The bodies are empty, so a listener overrides just the events it needs.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void onComboMenuOpen(ComboBox&) {}
        virtual void onComboMenuClose(ComboBox&) {}
        virtual void onComboBoxChange(ComboBox&, int selectedItemIndex, juce::String itemText) {}
    };

    explicit ComboBox(const juce::String& name);
    ~ComboBox() override;

    void resized() override;

    void setLabelText(const juce::String& text);
    void setLabelWidthPixels(float width);
    float getLabelWidthPixels() const;
    void removeLabel(bool remove);
    void setNewComboBackgroundColour(juce::Colour colour);
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // JUCE keeps id 0 for "nothing selected", so item ids must not be 0.
    void addItem(const juce::String& text, int itemId);
    void addItemList(const juce::StringArray& items, int firstItemId);
    int getNumItems() const;
    juce::String getItemText(int index) const;
    int getSelectedId() const;
    void setSelectedId(int id, juce::NotificationType notification = juce::sendNotificationAsync);
    int getSelectedItemIndex() const;
    void changeItemText(int itemId, const juce::String& text);
    void setItemEnabled(int itemId, bool enabled);
    bool isItemEnabled(int itemId) const;
    void setTextWhenNothingSelected(const juce::String& text);
    void clear(juce::NotificationType notification = juce::sendNotificationAsync);
    int indexOfItemId(int itemId) const;
    void addSectionHeading(const juce::String& heading);

private:
    // The combo inside: shows its menu asynchronously and reports its
    // opening and closing to the owner's listeners.
    class ComboInternal : public juce::ComboBox {
    public:
        // The ZEV:: prefix is needed: inside this class a plain ComboBox means the juce base.
        explicit ComboInternal(ZEV::ComboBox& owner) : owner(owner) {}
        void showPopup() override;

    private:
        void menuClosed(int result);
        ZEV::ComboBox& owner;
    };

    void comboBoxChanged(juce::ComboBox*) override;

    // Built before the label and the listeners, so its constructor may store the owner reference
    // but not use those members.
    ComboInternal combo;
    Label label;
    // Holds plain pointers without owning them, so a listener must be removed before it is
    // destroyed.
    juce::ListenerList<Listener> listeners;
    float labelWidth = 110.0f;
    bool labelRemoved = false;
};

} // namespace ZEV
