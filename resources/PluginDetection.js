// Tells whether a page carries plug-in content that only a remote session can show.

// '1' when the document has an embedded object (the elements are kept in quilmde).
var quilmde;
function quilmdetectFlash() {
  quilmde = document.getElementsByTagName('embed');
  return quilmde.length > 0 ? '1' : '0';
}

// '1' when the page loads a plug-in embedding library (swfobject, or the older SWFObject);
// without either the construction throws and the evaluation answers nothing.
function quilmdetectFlash1() {
  if (typeof swfobject == 'undefined') {
    var probe = new SWFObject("movie.swf", "mymovie", "400", "100%", "8", "#336699");
    return probe ? '1' : '0';
  }
  return '1';
}
