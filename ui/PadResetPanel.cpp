#include "PadResetPanel.h"

PadResetPanel::PadResetPanel()
{
    setSize (329, 160);
}

PadResetPanel::~PadResetPanel() = default;
