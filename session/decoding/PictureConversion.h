#pragma once
// How the video view turns pictures into the screen's pixels. It chooses once per graphics
// context: in software on the processor when the context renders in software (see
// platform::GLContext::currentRendersInSoftware), in its fragment program otherwise. Tests that
// compare the two ways force one for the views created while the choice is forced.
namespace tandor::pictureconversion {

enum class Way { FromRenderer, FragmentProgram, Processor };

// The way for views created from now on; FromRenderer gives the choice back to the context.
void force(Way way);
Way forced();

}  // namespace tandor::pictureconversion
