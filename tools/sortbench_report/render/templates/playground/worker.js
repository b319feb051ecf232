// The worker, made from the page itself: a file: page may fetch nothing.
var worker = new Worker(URL.createObjectURL(new Blob([$("worker-source").textContent],
                                                     {type: "text/javascript"})));
var nextRequest = 0, waiting = {};
worker.onmessage = function (event) {
  var answer = event.data, done = waiting[answer.id];
  delete waiting[answer.id];
  if (done) done(answer);
};
// A worker that fails outside a request (its memory refused, say) answers every waiting one.
function failAll(message) {
  var all = waiting;
  waiting = {};
  Object.keys(all).forEach(function (id) { all[id]({error: message}); });
}
worker.onerror = function (event) {
  event.preventDefault();
  failAll("the tracing stopped: " + (event.message || "the worker failed"));
};
worker.onmessageerror = function () { failAll("the traces could not be passed to the page"); };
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
