// The settings screen's pictures: the title's Settings button, the slider knob and track, the on/off toggle plates, the
// message window's Skip and Auto buttons, the Back button, and Back's bounce program.
#pragma once

#include <string>

namespace demo_assets {

// Writes btnprop_knob.krx, btnprop_track.krx, btnprop_toggle.krx, btnprop_skip.krx,
// btnprop_auto.krx, btnprop_back.krx, btnprop_settings.krx and btnprop_bounce.ani into dir. false with *error.
bool WriteBtnpropPictures(const std::string& dir, std::string* error);

}  // namespace demo_assets
