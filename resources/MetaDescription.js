// The page's description: the content of its first meta element named "description" or
// "Description"; empty without one.
(function () {
  var metas = document.getElementsByTagName("meta");
  for (var i = 0; i < metas.length; i++) {
    var name = metas[i].getAttribute("name");
    if (name === "description" || name === "Description") return metas[i].getAttribute("content") || "";
  }
  return "";
})();
