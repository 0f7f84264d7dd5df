// The page's first script, run before the application's code: it
// draws the library's frame as the page last drew it (kept in local storage by
// the page itself, see index.ts), so the writer sees their library while
// the application's code loads and runs. It is a picture only: inert, hidden
// from assistive technology, without ids, and taken away once the application
// has drawn its own first page. Plain script, no imports: it runs before any
// module. Keys and names here are index.ts's.
(function showLastFrame() {
  try {
    var script = document.currentScript;
    var root = document.getElementById('root');
    if (!script || !root) return;
    var store = window.localStorage;
    // It judges the start itself: it runs before the bundle, whose start
    // plan (main.tsx) does not exist yet. Only a start that most likely
    // opens the signed-in library: the page served at its home address (the
    // web page, `data-home`), or the page routed by its address's hash (the
    // desktop page) at the library's.
    var last = JSON.parse(store.getItem('ombrail.lastUser') || 'null');
    if (!last || !last.user) return;
    var home = script.dataset.home;
    var atLibrary = home
      ? location.search === '' && (location.pathname === home || location.pathname + '/' === home)
      : location.hash === '' || location.hash === '#/' || location.hash === '#';
    if (!atLibrary) return;
    var kept = JSON.parse(store.getItem('ombrail.frame') || 'null');
    // Another account's library is never shown: the frame is the last account's own.
    if (!kept || kept.build !== script.dataset.build || kept.user !== last.user.id || typeof kept.html !== 'string') return;
    var theme = store.getItem('ombrail.theme');
    if (theme === 'light' || theme === 'dark') document.documentElement.setAttribute('data-theme', theme);
    var frame = document.createElement('div');
    frame.id = 'last-frame';
    frame.setAttribute('aria-hidden', 'true');
    frame.inert = true;
    frame.style.cssText = 'position:fixed;inset:0;z-index:2147483647;overflow:hidden';
    // Parsed inert, then only markup and style: no element that loads or
    // runs anything, no handler attribute, no id (the page's own come next).
    var parsed = document.createElement('template');
    parsed.innerHTML = kept.html;
    var all = parsed.content.querySelectorAll('*');
    for (var i = 0; i < all.length; i++) {
      var element = all[i];
      if (/^(script|iframe|object|embed|link|meta|base|form)$/i.test(element.localName)) {
        element.remove();
        continue;
      }
      for (var a = element.attributes.length - 1; a >= 0; a--) {
        var name = element.attributes[a].name;
        if (name === 'id' || name.slice(0, 2).toLowerCase() === 'on') element.removeAttribute(name);
      }
    }
    frame.append(parsed.content);
    root.after(frame);
    // A page that never draws (its code failed to load) must not stay hidden
    // behind a picture.
    setTimeout(function () {
      frame.remove();
    }, 15000);
  } catch (error) {
    // No frame then: the page draws its own.
  }
})();
