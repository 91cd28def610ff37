/*
 * Implements a menu row that doubles as a drag source: a mouse press has the exporter write files
 * for the stored mode, and their paths go to startDrag. Painting and sizing take the row's text
 * from the menu item that the framework attaches, which can still be absent.
 */
#include "ExportCustomComponent.h"

ExportCustomComponent::ExportCustomComponent (const juce::Image& icon, FileExporter* fileExporter, int exportMode)
    : image (icon), exporter (fileExporter), mode (exportMode),
      startDrag ([] (const juce::StringArray& files, bool canMoveFiles)
      {
          juce::DragAndDropContainer::performExternalDragDropOfFiles (files, canMoveFiles, nullptr, nullptr);
      })
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ExportCustomComponent::~ExportCustomComponent() = default;

juce::String ExportCustomComponent::itemText() const
{
    auto* item = getItem();
    return item != nullptr ? item->text : juce::String();
}

void ExportCustomComponent::mouseDown (const juce::MouseEvent&)
{
    if (exporter == nullptr)
        return;

    // The files are written before the drag starts; the receiver may move them.
    const auto files = exporter->generateFiles (mode);

    // The callback can be replaced from outside, and calling an empty std::function would throw.
    if (startDrag)
        startDrag (files, true);
}

void ExportCustomComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    if (isItemHighlighted())
        g.fillAll (findColour (juce::PopupMenu::highlightedBackgroundColourId));

    g.setFont (getLookAndFeel().getPopupMenuFont());
    g.setColour (findColour (juce::PopupMenu::textColourId));
    g.drawText (itemText(), 10, 0, juce::jmax (0, w - 10), h, juce::Justification::centredLeft, true);

    if (image.isValid())
    {
        // Drawn at half size, with its left edge 20 pixels from the right: a 32 by 32 image in a
        // row of 142 by 25 lands at x 122, y 4.
        const int imgW = image.getWidth(), imgH = image.getHeight();
        g.drawImage (image, w - 20, (h - imgH / 2) / 2, imgW / 2, imgH / 2, 0, 0, imgW, imgH);
    }
}

void ExportCustomComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    // The menu asks for the size each time it is built: the moment the item knows its text.
    if (getItem() != nullptr)
        setHelpText (itemText() + " to DAW");

    idealWidth = 142;
    idealHeight = 25;
}
