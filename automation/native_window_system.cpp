// The native build has no windows, controls or input to simulate, and no
// speech service: the window, control, input, dialog, image and speech
// built-ins report that they are not available on this platform.

#include "automation/control_system.h"
#include "automation/dialog_system.h"
#include "automation/image_system.h"
#include "automation/script_hotkeys.h"
#include "automation/input_system.h"
#include "automation/speech_system.h"
#include "automation/window_system.h"

namespace kova::automation {

WindowSystem* hostWindowSystem() { return nullptr; }
InputSystem* hostInputSystem() { return nullptr; }
ControlSystem* hostControlSystem() { return nullptr; }
AccessibilitySystem* hostAccessibilitySystem() { return nullptr; }
DialogSystem* hostDialogSystem() { return nullptr; }
ImageSystem* hostImageSystem() { return nullptr; }
HotkeySystem* hostHotkeySystem() { return nullptr; }
SpeechSystem* hostSpeechSystem() { return nullptr; }

}  // namespace kova::automation
