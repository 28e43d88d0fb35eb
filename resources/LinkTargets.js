// The target window named by the page's first link to an address: the target of the first
// anchor that has one and an href equal to `k`; null when there is none.
function getLinkTargets(k) {
  var anchors = document.getElementsByTagName('a');
  for (var i = 0; i < anchors.length; i++) {
    var a = anchors[i];
    if (a.target && a.href && a.href == k) return a.target;
  }
  return null;
}
