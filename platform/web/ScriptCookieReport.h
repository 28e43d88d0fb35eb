#pragma once
// The engine reports a cookie that comes with an answer (its "Set-Cookie" headers), but none that
// a script sets or deletes. So that the cookie store hears of those without reading the engine's
// cookies now and then, every document reports each such write through a binding: a write to
// `document.cookie`, and `cookieStore.set` or `cookieStore.delete` once they have settled. The
// page's own calls behave as before, and the wrapped functions still read as native ones.

namespace platform {

inline constexpr const char* kScriptCookieBinding = "tandorCookieWritten";

// Installed in every new document, in every frame.
inline constexpr const char* kScriptCookieReportScript = R"JS((() => {
  const report = () => {
    const binding = globalThis.tandorCookieWritten;
    if (typeof binding === 'function') binding('{}');
  };
  const cookie = Object.getOwnPropertyDescriptor(Document.prototype, 'cookie');
  if (cookie && cookie.set) {
    Object.defineProperty(Document.prototype, 'cookie', {
      configurable: true,
      enumerable: cookie.enumerable,
      get: cookie.get,
      set: new Proxy(cookie.set, {
        apply(set, self, args) {
          const result = Reflect.apply(set, self, args);
          report();
          return result;
        },
      }),
    });
  }
  if (typeof CookieStore === 'function') {
    for (const name of ['set', 'delete']) {
      const original = CookieStore.prototype[name];
      if (typeof original !== 'function') continue;
      CookieStore.prototype[name] = new Proxy(original, {
        apply(call, self, args) {
          const settled = Reflect.apply(call, self, args);
          Promise.resolve(settled).then(report, () => {});
          return settled;
        },
      });
    }
  }
})();)JS";

}  // namespace platform
