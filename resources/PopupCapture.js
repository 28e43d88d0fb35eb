// Turns the page's pop-ups into navigations to "vantor://" followed by their address, which
// the browser screen handles by its pop-up setting. Installed once per page; an address that
// is already captured goes to the page's own window.open unchanged.
(function () {
  if (window.open_new_window) return;
  window.open_new_window = window.open;
  window.open = function (url, name, props) {
    var address = String(url);
    if (address.indexOf('vantor://vantor') === 0) return window.open_new_window(address, name, props);
    return window.open_new_window('vantor://' + address, name, props);
  };
})();
