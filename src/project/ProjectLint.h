#pragma once

namespace Vorn {
class ErrorMessageCallback;
}

namespace Tr {

class TPresetHandler;

// Mistakes that load without a word but make a project misbehave: raw MIDI text that is not
// hexadecimal or has an odd number of digits, a repeating timer of 0 ms, negative timer values,
// and MIDI action ports that no default port list of the project or of a preset names (where
// the project names any port of that direction). Each is
// reported to messages as a warning naming the preset and the translator.
//
// Walks a loaded project once, after the load and away from the event path; takes the preset
// lock shared.
void lintProject(TPresetHandler& project, Vorn::ErrorMessageCallback& messages);

} // namespace Tr
