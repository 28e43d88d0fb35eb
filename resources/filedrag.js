// The Wi-Fi transfer page's upload by drag and drop or by choosing files: where the browser can
// send files from script, each file goes to this folder's address as a raw POST whose body is
// the file and whose "X_filename" header names it, with a progress bar per file. The page is
// loaded again once every file has gone. Elsewhere the plain form stays.
(function () {
  function $(id) { return document.getElementById(id); }

  function message(text) {
    var line = document.createElement("p");
    line.textContent = text;
    $("messages").appendChild(line);
  }

  var pending = 0;

  function uploadFile(file) {
    var bar = document.createElement("p");
    bar.textContent = "upload " + file.name;
    $("progress").appendChild(bar);
    var xhr = new XMLHttpRequest();
    xhr.upload.addEventListener("progress", function (e) {
      if (e.lengthComputable) {
        var left = 100 - Math.floor(e.loaded / e.total * 100);
        bar.style.backgroundPosition = left + "% 0";
      }
    }, false);
    xhr.onreadystatechange = function () {
      if (xhr.readyState !== 4) return;
      bar.className = xhr.status === 200 ? "success" : "failed";
      message(file.name + (xhr.status === 200 ? " uploaded" : " failed"));
      pending -= 1;
      if (pending === 0) window.location.reload();
    };
    xhr.open("POST", window.location.pathname, true);
    // The name's UTF-8 bytes, one character each, as a header value can carry them.
    xhr.setRequestHeader("X_filename", unescape(encodeURIComponent(file.name)));
    xhr.send(file);
  }

  function hover(e) {
    e.stopPropagation();
    e.preventDefault();
    e.target.className = e.type === "dragover" ? "hover" : "";
  }

  function selected(e) {
    hover(e);
    var files = e.target.files || e.dataTransfer.files;
    pending += files.length;
    for (var i = 0; i < files.length; i++) uploadFile(files[i]);
  }

  if (!(window.File && window.FileList && new XMLHttpRequest().upload)) return;
  $("fileselect").addEventListener("change", selected, false);
  var drag = $("filedrag");
  drag.addEventListener("dragover", hover, false);
  drag.addEventListener("dragleave", hover, false);
  drag.addEventListener("drop", selected, false);
  drag.style.display = "block";
  $("submitbutton").style.display = "none";
  $("xhrupload").style.display = "block";
  $("normalupload").style.display = "none";
})();
