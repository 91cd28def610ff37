#include "ExportCustomComponent.h"

ExportCustomComponent::ExportCustomComponent (const juce::Image& icon, FileExporter* fileExporter, int exportMode)
    : image (icon), exporter (fileExporter), mode (exportMode)
{
}

ExportCustomComponent::~ExportCustomComponent() = default;

void ExportCustomComponent::mouseDown (const juce::MouseEvent&) {}
void ExportCustomComponent::paint (juce::Graphics&) {}

void ExportCustomComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 142;
    idealHeight = 25;
}
