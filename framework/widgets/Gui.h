#pragma once
// The widget kit: every editor of the suite is built from these.
#include "framework/widgets/GuiButtons.h"
#include "framework/widgets/GuiCards.h"
#include "framework/widgets/GuiComboBox.h"
#include "framework/widgets/GuiFiles.h"
#include "framework/widgets/GuiFooter.h"
#include "framework/widgets/GuiHelpers.h"
#include "framework/widgets/GuiLabel.h"
#include "framework/widgets/GuiNumberInput.h"
#include "framework/widgets/GuiSlider.h"
#include "framework/widgets/GuiToggleButton.h"
#include "framework/widgets/LookAndFeel.h"
#include "framework/widgets/UiObject.h"
