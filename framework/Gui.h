#pragma once
// The widget kit: every editor of the suite is built from these.
#include "GuiButtons.h"
#include "GuiCards.h"
#include "GuiComboBox.h"
#include "GuiFiles.h"
#include "GuiFooter.h"
#include "GuiHelpers.h"
#include "GuiLabel.h"
#include "GuiNumberInput.h"
#include "GuiSlider.h"
#include "GuiToggleButton.h"
#include "LookAndFeel.h"
#include "UiObject.h"
