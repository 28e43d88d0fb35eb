#pragma once
// The session's on-screen game controls, made once from the controls file: buttons that send
// an action key while held or as one press, and up to two joysticks whose four sectors hold
// the key of the sector under the finger. Which joysticks show and their keys are settings
// ("QuilmJoystickControl", "ljoystickkeys", "rjoystickkeys"), re-read on "toggleJoystick".
#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "session/input/GameControlsFile.h"
#include "session/input/JoystickView.h"

namespace tandor {

class SessionKeys;

inline constexpr const char* kToggleJoystickNotification = "toggleJoystick";

struct JoystickSector {
  int sector = 0;    // 1 right, 3 down, 5 left, 7 up
  int keyIndex = 0;  // its entry in the joystick's key list
  bool operator==(const JoystickSector&) const = default;
};

class GameControls : public JoystickDelegate {
 public:
  static constexpr int kDefaultJoystickRadius = 96;

  // Controls are added to `sessionView`; keys leave through `keys`.
  GameControls(SessionKeys& keys, platform::View& sessionView);
  ~GameControls() override;
  GameControls(const GameControls&) = delete;
  GameControls& operator=(const GameControls&) = delete;

  // Makes the controls of the application's controls file.
  void createGameControls();
  void createGameControls(const std::vector<GameControlDescription>& controls);

  // Shows and hides the joysticks by the setting and renews their key lists.
  void toggleJoystick();

  void gameKeyDown(int tag);
  void gameKeyUp(int tag);
  void gameKeyPress(int tag);

  // The sector of an angle in degrees.
  static JoystickSector sectorForDegrees(double degrees);
  void updateLastJoystickCommand(JoystickView& joystick, int newSector, int key1, int key2);

  void joystickControlBeganAngle(JoystickView& joystick, float angle) override;
  void joystickControlDidUpdateXspeedYspeedAngle(JoystickView& joystick, float x, float y, float angle) override;
  void joystickControlEnded(JoystickView& joystick) override;

  JoystickView* leftJoyStick() const { return leftJoyStick_.get(); }
  JoystickView* rightJoyStick() const { return rightJoyStick_.get(); }
  const std::vector<std::shared_ptr<platform::Button>>& buttons() const { return buttons_; }

 private:
  void makeButton(const GameControlDescription& control);
  void makeJoystick(const GameControlDescription& control);

  SessionKeys& keys_;
  platform::View& sessionView_;
  std::shared_ptr<JoystickView> leftJoyStick_;
  std::shared_ptr<JoystickView> rightJoyStick_;
  std::vector<std::shared_ptr<platform::Button>> buttons_;
  platform::ObserverToken toggleObserver_;
};

}  // namespace tandor
