// The worker, made from the page itself: a file: page may fetch nothing.
var worker = new Worker(URL.createObjectURL(new Blob([$("worker-source").textContent],
                                                     {type: "text/javascript"})));
var nextRequest = 0, waiting = {};
worker.onmessage = function (event) {
  var answer = event.data, done = waiting[answer.id];
  delete waiting[answer.id];
  if (done) done(answer);
};
function ask(request, transfer) {
  request.id = ++nextRequest;
  return new Promise(function (resolve) {
    waiting[request.id] = resolve;
    worker.postMessage(request, transfer || []);
  });
}
function moduleBytes() {
  var text = atob($("module").textContent.trim());
  var bytes = new Uint8Array(text.length);
  for (var k = 0; k < text.length; k++) bytes[k] = text.charCodeAt(k);
  return bytes;
}
