// The browser's page tools: what lies under a finger, find-in-page with highlights, and the
// font-size step. Evaluated again before every call, so definitions must be repeatable.

// "|TAG|address" for each element with an address at the point (viewport CSS pixels), from the
// innermost outwards: IMG, A, VIDEO, AUDIO, IFRAME and FLASH (plug-in objects).
function MyAppGetHTMLElementsAtPoint(x, y) {
  var answer = "";
  var element = document.elementFromPoint(x, y);
  var mediaSource = function (media) {
    if (media.currentSrc) return media.currentSrc;
    if (media.src) return media.src;
    var source = media.querySelector("source[src]");
    return source ? source.src : "";
  };
  while (element && element.tagName) {
    var tag = element.tagName.toUpperCase();
    if (tag === "IMG" && element.src) answer += "|IMG|" + element.src;
    else if (tag === "A" && element.href) answer += "|A|" + element.href;
    else if (tag === "VIDEO") answer += "|VIDEO|" + mediaSource(element);
    else if (tag === "AUDIO") answer += "|AUDIO|" + mediaSource(element);
    else if (tag === "IFRAME" && element.src) answer += "|IFRAME|" + element.src;
    else if (tag === "OBJECT" && element.data) answer += "|FLASH|" + element.data;
    else if (tag === "EMBED" && element.src) answer += "|FLASH|" + element.src;
    element = element.parentNode;
  }
  return answer;
}

var searchTextCount = 0;
var MyAppHighlightClass = "MyAppHighlight";

function highlightRemoveAll() {
  var marks = document.querySelectorAll("span." + MyAppHighlightClass);
  for (var i = 0; i < marks.length; i++) {
    var mark = marks[i];
    var parent = mark.parentNode;
    parent.replaceChild(document.createTextNode(mark.textContent), mark);
    parent.normalize();
  }
  searchTextCount = 0;
}

// Marks every occurrence of `text` (ignoring letter case) and counts them in searchTextCount.
function highlightAll(text, index) {
  highlightRemoveAll();
  if (!text || !document.body) return;
  var needle = String(text).toLowerCase();
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {
    acceptNode: function (node) {
      var tag = node.parentNode ? node.parentNode.nodeName : "";
      return tag === "SCRIPT" || tag === "STYLE" ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT;
    }
  });
  var nodes = [];
  while (walker.nextNode()) nodes.push(walker.currentNode);
  var count = 0;
  for (var n = 0; n < nodes.length; n++) {
    var node = nodes[n];
    var value = node.nodeValue;
    var lower = value.toLowerCase();
    var at = lower.indexOf(needle);
    if (at < 0) continue;
    var fragment = document.createDocumentFragment();
    var from = 0;
    while (at >= 0) {
      fragment.appendChild(document.createTextNode(value.substring(from, at)));
      var mark = document.createElement("span");
      mark.className = MyAppHighlightClass;
      mark.style.backgroundColor = "yellow";
      mark.style.color = "black";
      mark.textContent = value.substr(at, needle.length);
      fragment.appendChild(mark);
      count++;
      from = at + needle.length;
      at = lower.indexOf(needle, from);
    }
    fragment.appendChild(document.createTextNode(value.substring(from)));
    node.parentNode.replaceChild(fragment, node);
  }
  searchTextCount = count;
  if (index >= 0) scrollToIndex(index);
}

// Shows the match at `index` (in document order) and marks it as the current one.
function scrollToIndex(index) {
  var marks = document.querySelectorAll("span." + MyAppHighlightClass);
  for (var i = 0; i < marks.length; i++) marks[i].style.backgroundColor = i === index ? "orange" : "yellow";
  if (index >= 0 && index < marks.length) marks[index].scrollIntoView({block: "center"});
}

// Changes every element's font size by `step` pixels (not below 1).
function changefont(step) {
  if (!document.body) return;
  var elements = [document.body].concat(Array.prototype.slice.call(document.body.querySelectorAll("*")));
  var sizes = elements.map(function (element) { return parseFloat(window.getComputedStyle(element).fontSize); });
  for (var i = 0; i < elements.length; i++) {
    if (!isNaN(sizes[i])) elements[i].style.fontSize = Math.max(1, sizes[i] + step) + "px";
  }
}
