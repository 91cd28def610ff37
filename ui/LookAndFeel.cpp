#include "LookAndFeel.h"

LookAndFeel::LookAndFeel() = default;
LookAndFeel::~LookAndFeel() = default;
