#include "SubComboBox.h"

SubComboBox::SubComboBox()
    : juce::ComboBox (juce::String())
{
}

SubComboBox::~SubComboBox() = default;

namespace
{
    bool hasChoices (juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                return true;

        return false;
    }
}

void SubComboBox::showPopup()
{
    auto& menu = *getRootMenu();

    // The framework ticks every item whose ID is the selected one, sub-menu items
    // included: give that ID only to the current genre under the selected item.
    if (hasChoices (menu))
    {
        const int selectedId = getSelectedId();

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& item = it.getItem();

            if (item.subMenu == nullptr)
                continue;

            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
            {
                auto& genre = sub.getItem();

                // A separator keeps its zero ID: with any other it could be chosen.
                if (genre.isSeparator)
                    continue;

                const bool current = item.itemID == selectedId && genre.text.equalsIgnoreCase (subItem);
                genre.itemID = current ? selectedId : -1;
            }
        }
    }

    juce::ComboBox::showPopup();
}
