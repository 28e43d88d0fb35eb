#pragma once
// What pages are answered when they ask for a permission. The engine here can show no
// notification and knows no position, so every request is refused at once and consistently,
// never left unanswered: Notification.requestPermission() settles "denied" (its callback too),
// geolocation fails with PERMISSION_DENIED (the engine's own answer), and until the page asks,
// Notification.permission reads "default" and the permission query "prompt", as in a browser
// that has not asked yet.

namespace platform {

// Installed in every new document, in every frame.
inline constexpr const char* kPermissionRequestsScript = R"JS((() => {
  if (typeof Notification !== 'function') return;
  let asked = false;
  Object.defineProperty(Notification, 'permission', {get: () => (asked ? 'denied' : 'default'), configurable: true});
  Object.defineProperty(Notification, 'requestPermission', {
    configurable: true,
    writable: true,
    value: function requestPermission(callback) {
      asked = true;
      if (typeof callback === 'function') setTimeout(() => callback('denied'), 0);
      return Promise.resolve('denied');
    },
  });
  const permissions = navigator.permissions;
  if (!permissions || typeof permissions.query !== 'function') return;
  const query = permissions.query.bind(permissions);
  permissions.query = function (descriptor) {
    return query(descriptor).then((status) => {
      if (descriptor && descriptor.name === 'notifications') {
        Object.defineProperty(status, 'state', {get: () => (asked ? 'denied' : 'prompt'), configurable: true});
      }
      return status;
    });
  };
})();)JS";

}  // namespace platform
