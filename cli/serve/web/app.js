// The set-up page: talks to the JSON API of palvex serve (docs/http-api.md) only.
'use strict';

const page = {
  csrf: '',
  token: '',            // the access token, from the address's #token=
  renewal: null,        // the session renewal under way, if any
  maxUpload: 0,
  printer: 0,
  device: null,         // the device information as last read
  pending: new Map(),   // key path -> new value
  inFlight: 0,          // requests of this page that wait for the printer
};

const $ = (id) => document.getElementById(id);

function element(tag, attributes, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) {
    if (name === 'class') node.className = value;
    else if (name === 'text') node.textContent = value;
    else node.setAttribute(name, value);
  }
  for (const child of children) node.append(child);
  return node;
}

// ---- talking to the server ----------------------------------------------------------

// The access token comes in the address's fragment, which the browser never sends to a
// server; it is kept for this tab (a reload still works) and dropped from the address bar.
// It travels as a header only: a cookie would reach every other port of this host too.
function takeToken() {
  const match = /^#token=([A-Za-z0-9._~-]+)$/.exec(window.location.hash);
  if (match) {
    sessionStorage.setItem('palvex-token', match[1]);
    history.replaceState(null, '', window.location.pathname + window.location.search);
  }
  page.token = sessionStorage.getItem('palvex-token') || '';
}

function authHeaders() {
  const headers = { 'X-Palvex-Csrf': page.csrf };
  if (page.token) headers.Authorization = `Bearer ${page.token}`;
  return headers;
}

async function startSession() {
  const response = await fetch('/api/session', { headers: authHeaders(), cache: 'no-store' });
  if (response.status === 401) {
    throw new Error('the access token is missing: open the address that palvex serve printed, ' +
                    'with its #token=');
  }
  const session = await response.json();
  if (!response.ok) throw new Error(session.words || `HTTP ${response.status}`);
  page.csrf = session.csrfToken;
  return session;
}

// A 403 may mean that the server no longer holds this page's session (it restarted, or
// the session was idle too long): the page starts a fresh one, once, and says so.
async function renewSession() {
  if (!page.renewal) {
    page.renewal = startSession().then(() => {
      $('log').prepend(element('li', { class: 'note', text: 'The server refused this page\'s ' +
                                       'session; the page started a new one and tried again.' }));
      return true;
    }, () => false).finally(() => { page.renewal = null; });
  }
  return page.renewal;
}

async function request(path, options) {
  const send = () => fetch(path, { ...options, headers: { ...authHeaders(), ...options.headers },
                                   credentials: 'same-origin', cache: 'no-store' });
  const response = await send();
  return response.status === 403 && await renewSession() ? send() : response;
}

async function api(method, path, body, contentType) {
  const headers = contentType ? { 'Content-Type': contentType } : {};
  const separator = path.includes('?') ? '&' : '?';
  return request(`${path}${separator}printer=${page.printer}`, { method, headers, body });
}

async function answerOf(response) {
  const type = response.headers.get('Content-Type') || '';
  if (type.startsWith('application/json')) return response.json();
  return { result: null, words: `HTTP ${response.status}` };
}

// A call whose printer has not finished answers 202 with the operation's address: asked
// again there (each ask waits up to a few seconds on the server) until the answer comes.
async function settled(response, entry, label, started) {
  let asked = started;
  while (response.status === 202) {
    const running = await response.json();
    const seconds = ((performance.now() - started) / 1000).toFixed(0);
    entry.textContent = `${label}: still running (${seconds} s)…`;
    // An answer that came back at once (the server lets only so many wait) is asked for
    // again a second later, not at once.
    const pause = 1000 - (performance.now() - asked);
    if (pause > 0) await new Promise((resolve) => setTimeout(resolve, pause));
    asked = performance.now();
    response = await api('GET', `${running.location || response.headers.get('Location')}?wait=5`);
  }
  return response;
}

// Runs one printer operation: logs it while it runs and its outcome when it ends.
async function operation(label, method, path, body, contentType) {
  const entry = element('li', { class: 'running', text: `${label}: running…` });
  $('log').prepend(entry);
  page.inFlight++;
  pollSoon();
  const started = performance.now();
  try {
    const first = await api(method, path, body, contentType);
    const response = await settled(first, entry, label, started);
    // A file (a block, a backup) comes as an attachment; everything else is an outcome.
    const binary = response.ok && (response.headers.get('Content-Disposition') || '').startsWith('attachment');
    const answer = binary ? { result: 1, words: 'success', bytes: await response.arrayBuffer() } : await answerOf(response);
    if (binary && response.headers.get('X-Palvex-Left-In-Setting-Mode')) {
      answer.leftInSettingMode = JSON.parse(response.headers.get('X-Palvex-Left-In-Setting-Mode'));
    }
    showOutcome(entry, label, response.status, answer, performance.now() - started);
    return { ok: response.ok, answer };
  } catch (error) {
    showOutcome(entry, label, 0, { result: null, words: `no answer from the server (${error.message})` },
                performance.now() - started);
    return { ok: false, answer: {} };
  } finally {
    page.inFlight--;
    pollSoon();
  }
}

function showOutcome(entry, label, status, answer, ms) {
  const ok = status >= 200 && status < 300;
  entry.className = ok ? 'ok' : 'bad';
  entry.textContent = '';
  const code = answer.result === null || answer.result === undefined ? `HTTP ${status}` : `result ${answer.result}`;
  entry.append(`${label}: `, element('span', { class: 'code', text: `${code}, ${answer.words}` }),
               ` (${(ms / 1000).toFixed(1)} s)`);
  const detail = answer.message || (answer.bytes ? `${answer.bytes.byteLength} bytes` : '');
  if (detail) entry.append(element('span', { class: 'message', text: detail }));
  const left = answer.leftInSettingMode;
  if (left) {
    const words = `warning: the printer may still be in its setting mode ` +
                  `(result ${left.result}, ${left.words}); use "Leave setting mode"`;
    entry.append(element('span', { class: 'message warning', text: words }));
  }
}

// ---- what the printer is doing --------------------------------------------------------

let pollTimer = null;

function pollSoon() {
  if (pollTimer === null) pollTimer = setTimeout(poll, 0);
}

// The server connects to a printer for an action and lets go after a short idle time,
// so that the shop's own software can print in between.
const connectionWords = { closed: 'not connected', connecting: 'connecting…', open: 'connected' };

async function poll() {
  pollTimer = null;
  try {
    const response = await request('/api/status', {});
    const answer = await response.json();
    const status = answer.printers && answer.printers[page.printer];
    const box = $('status');
    const connection = status ? `, ${connectionWords[status.connection] || status.connection}` : '';
    if (status && status.running) {
      const waiting = status.waiting.length ? `; waiting: ${status.waiting.join(', ')}` : '';
      box.textContent = `printer busy: ${status.running} for ${(status.runningMs / 1000).toFixed(1)} s${connection}${waiting}`;
      box.className = 'status busy';
    } else {
      box.textContent = status ? `printer idle${connection}` : 'no status';
      box.className = 'status idle';
    }
    showHealth(status);
  } catch (error) {
    $('status').textContent = `server not reachable (${error.message})`;
    $('status').className = 'status busy';
  }
  // Quick polls while something runs, slow ones otherwise.
  pollTimer = setTimeout(poll, page.inFlight > 0 || $('status').classList.contains('busy') ? 300 : 2000);
}

// ---- paper state and reachability ------------------------------------------------------

// The server looks at each idle printer's paper state now and then (palvex serve
// --status-interval) and notes every operation's outcome; the page shows what it saw and
// how long ago, and never asks the printer itself.
const paperWords = { ready: 'paper ok', 'paper-near-end': 'paper near end', 'paper-out': 'paper out',
                     unknown: 'paper state unknown' };

function agoWords(ms) {
  const seconds = Math.round(ms / 1000);
  if (seconds < 60) return `${seconds} s ago`;
  const minutes = Math.round(seconds / 60);
  return minutes < 60 ? `${minutes} min ago` : `${Math.round(minutes / 60)} h ago`;
}

function showHealth(status) {
  const box = $('health');
  if (!status) {
    box.textContent = '';
    return;
  }
  const paper = paperWords[status.paper] || status.paper;
  const seen = status.paperAgoMs === null ? 'not looked at yet' : `looked at ${agoWords(status.paperAgoMs)}`;
  const reached = status.lastContactAgoMs === null ? 'never reached' : `last reached ${agoWords(status.lastContactAgoMs)}`;
  const now = status.reachable === false ? 'not reached; ' : '';
  box.textContent = `${paper} (${seen}); ${now}${reached}`;
  box.className = `health ${status.reachable === false ? 'unreached' : status.paper}`;
}

// ---- device information ---------------------------------------------------------------

async function loadDevice() {
  const { ok, answer } = await operation('Load device information', 'GET', '/api/device');
  if (!ok) {
    if (!page.device) $('device-tree').replaceChildren(element('p', { class: 'empty', text: 'Not loaded.' }));
    return;
  }
  page.device = answer.device;
  page.pending.clear();
  renderTree();
  renderPending();
}

function renderTree() {
  const root = element('div');
  renderMembers(root, page.device, '');
  $('device-tree').replaceChildren(root);
}

function renderMembers(parent, object, prefix) {
  for (const [name, value] of Object.entries(object)) {
    const path = prefix + name;
    if (value !== null && typeof value === 'object' && !Array.isArray(value) && !name.includes('/')) {
      const group = element('details', { open: '' }, element('summary', { text: name }));
      renderMembers(group, value, `${path}/`);
      parent.append(group);
    } else if (typeof value === 'string' && !name.includes('/')) {
      const input = element('input', { 'data-key': path, 'aria-label': path });
      input.value = value;
      input.addEventListener('input', () => changeValue(path, value, input));
      parent.append(element('label', { class: 'leaf' }, element('span', { text: name }), input));
    } else {
      // Numbers, arrays and names with "/" cannot be written by key path: shown only.
      parent.append(element('div', { class: 'leaf' }, element('span', { text: name }),
                            element('code', { text: JSON.stringify(value) })));
    }
  }
}

function changeValue(path, original, input) {
  if (input.value === original) page.pending.delete(path);
  else page.pending.set(path, input.value);
  input.parentElement.classList.toggle('changed', page.pending.has(path));
  renderPending();
}

function originalValue(path) {
  return path.split('/').reduce((at, name) => (at ? at[name] : undefined), page.device);
}

function renderPending() {
  const list = $('pending');
  list.replaceChildren();
  for (const [path, value] of page.pending) {
    list.append(element('li', { 'data-key': path }, `${path}: `,
                        element('span', { class: 'old', text: JSON.stringify(originalValue(path)) }), ' → ',
                        element('span', { class: 'new', text: JSON.stringify(value) })));
  }
  $('pending-count').textContent = String(page.pending.size);
  $('write').disabled = page.pending.size === 0;
  $('discard').disabled = page.pending.size === 0;
}

async function writeChanges() {
  const changes = Object.fromEntries(page.pending);
  const count = page.pending.size;
  $('write').disabled = true;
  const { ok } = await operation(`Write ${count} change${count === 1 ? '' : 's'}`, 'POST', '/api/device',
                                 JSON.stringify(changes), 'application/json');
  if (ok) {
    await loadDevice();  // shows what the printer holds now
  } else {
    $('write').disabled = page.pending.size === 0;
  }
}

// ---- blocks -----------------------------------------------------------------------------

function blockPath(name1, name2) {
  return `/api/blocks/${encodeURIComponent(name1)}/${encodeURIComponent(name2)}`;
}

async function loadBlocks() {
  const { ok, answer } = await operation('Read block list', 'GET', '/api/blocks');
  if (!ok) return;
  const body = $('blocks').tBodies[0];
  body.replaceChildren();
  const blocks = answer.blocks && Array.isArray(answer.blocks.Blocks) ? answer.blocks.Blocks : null;
  if (!blocks) {
    body.append(element('tr', {}, element('td', { colspan: '4' },
                                          element('code', { text: JSON.stringify(answer.blocks) }))));
    return;
  }
  if (blocks.length === 0) {
    body.append(element('tr', {}, element('td', { colspan: '4', class: 'empty', text: 'No blocks.' })));
  }
  for (const block of blocks) body.append(blockRow(String(block.Name1), String(block.Name2), block.Size));
}

function blockRow(name1, name2, size) {
  const row = element('tr', { 'data-block': `${name1}/${name2}` });
  const actions = element('td', { class: 'actions' });
  const download = element('button', { type: 'button', class: 'plain download', text: 'Download' });
  const remove = element('button', { type: 'button', class: 'plain delete', text: 'Delete' });
  download.addEventListener('click', () => downloadBlock(name1, name2));
  remove.addEventListener('click', () => confirmDelete(actions, name1, name2));
  actions.append(download, remove);
  row.append(element('td', { text: name1 }), element('td', { text: name2 }),
             element('td', { class: 'size', text: String(size) }), actions);
  return row;
}

function confirmDelete(actions, name1, name2) {
  const keep = actions.cloneNode(false);
  const question = element('span', { text: 'Delete? ' });
  const yes = element('button', { type: 'button', class: 'danger confirm-delete', text: 'Yes, delete' });
  const no = element('button', { type: 'button', class: 'plain', text: 'Keep' });
  const restore = () => keep.replaceWith(actions);
  yes.addEventListener('click', async () => {
    yes.disabled = true;
    no.disabled = true;
    const { ok } = await operation(`Delete block ${name1}/${name2}`, 'DELETE', blockPath(name1, name2));
    restore();
    if (ok) await loadBlocks();
  });
  no.addEventListener('click', restore);
  keep.append(question, yes, no);
  actions.replaceWith(keep);
}

async function downloadBlock(name1, name2) {
  const { ok, answer } = await operation(`Download block ${name1}/${name2}`, 'GET', blockPath(name1, name2));
  if (!ok) return;
  const url = URL.createObjectURL(new Blob([answer.bytes], { type: 'application/octet-stream' }));
  const link = element('a', { href: url, download: `${name1}_${name2}.bin`.replace(/[^A-Za-z0-9._-]/g, '_') });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

async function uploadBlock(event) {
  event.preventDefault();
  const name1 = $('upload-name1').value;
  const name2 = $('upload-name2').value;
  const file = $('upload-file').files[0];
  if (!file) return;
  if (file.size > page.maxUpload) {
    const entry = element('li');
    $('log').prepend(entry);
    showOutcome(entry, `Upload ${file.name}`, 413,
                { result: null, words: `the file has ${file.size} bytes; at most ${page.maxUpload} are taken` }, 0);
    return;
  }
  const bytes = await file.arrayBuffer();
  const { ok } = await operation(`Upload ${file.name} as block ${name1}/${name2}`, 'PUT', blockPath(name1, name2),
                                 bytes, 'application/octet-stream');
  if (ok) await loadBlocks();
}

// ---- settings as files ------------------------------------------------------------------

// The upload of the last comparison: applied as it was compared, to the printer of the
// identity it showed, so that a swapped unit or an edited file is not applied unseen.
const settingsFile = { text: null, name: '', identity: '', includeProtected: false, kind: '' };

function fileName(name) {
  return name.replace(/[^A-Za-z0-9._-]/g, '_');
}

function saveFile(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = element('a', { href: url, download: name });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

async function downloadBackup() {
  const { ok, answer } = await operation('Download backup', 'GET', '/api/backup');
  if (!ok) return;
  const text = new TextDecoder().decode(answer.bytes);
  const backup = JSON.parse(text);
  saveFile(answer.bytes, fileName(`backup_${backup.identity || `printer${page.printer}`}.json`),
           'application/json');
  if (!backup.blocksSaved) {
    $('log').prepend(element('li', { class: 'note', text: 'The backup holds the settings only; ' +
                                     `its blocks were not saved: ${backup.blocksNote}` }));
  }
}

function shownValue(value) {
  if (value === undefined) return '(none)';
  return typeof value === 'string' ? value : JSON.stringify(value);
}

// Fills a report's tables: a row per key (key, current, wanted, outcome) and per block.
function renderReport(keysTable, blocksTable, report) {
  const keyRows = (report.keys || []).map((key) => element('tr', { 'data-key': key.key, class: key.outcome },
    element('td', { text: key.key }), element('td', { text: shownValue(key.before) }),
    element('td', { text: shownValue(key.after) }), element('td', { class: 'outcome', text: key.outcome })));
  if (keyRows.length === 0) {
    keyRows.push(element('tr', {}, element('td', { colspan: '4', class: 'empty', text: 'No keys.' })));
  }
  keysTable.tBodies[0].replaceChildren(...keyRows);
  const blocks = report.blocks || [];
  blocksTable.hidden = blocks.length === 0;
  blocksTable.tBodies[0].replaceChildren(...blocks.map((block) =>
    element('tr', { 'data-block': `${block.name1}/${block.name2}`, class: block.outcome },
            element('td', { text: `${block.name1}/${block.name2}` }),
            element('td', { class: 'outcome', text: block.outcome }))));
}

function reportNotes(answer) {
  const notes = [];
  const report = answer.report || {};
  if (report.blocksNote) notes.push(`Blocks left alone: ${report.blocksNote}.`);
  if ((report.keys || []).some((key) => key.outcome === 'protected')) {
    notes.push('Protected keys are left alone; tick "Also change the protected keys" and compare again ' +
               'to change them.');
  }
  if (answer.protectedChanges && answer.protectedChanges.length) {
    notes.push(`Protected keys ${answer.check ? 'would change' : 'changed'}: ` +
               `${answer.protectedChanges.join(', ')}. A printer given a new network address is ` +
               'reached at that address from then on.');
  }
  if (report.error) notes.push(report.error);
  return notes.join(' ');
}

function settingsQuery(identity) {
  const query = [];
  if (settingsFile.includeProtected) query.push('includeProtected=1');
  if (identity) query.push(`identity=${encodeURIComponent(identity)}`);
  return query.length ? `?${query.join('&')}` : '';
}

function clearSettingsDiff() {
  settingsFile.text = null;
  $('settings-diff').hidden = true;
}

async function checkSettings(event) {
  event.preventDefault();
  clearSettingsDiff();
  $('settings-result').hidden = true;
  const file = $('settings-file').files[0];
  if (!file) return;
  if (file.size > page.maxUpload) {
    const entry = element('li');
    $('log').prepend(entry);
    showOutcome(entry, `Compare ${file.name}`, 413, { result: null, words: `the file has ${file.size} ` +
                `bytes; at most ${page.maxUpload} are taken (palvex serve --max-upload)` }, 0);
    return;
  }
  const text = await file.text();
  const includeProtected = $('include-protected').checked;
  settingsFile.includeProtected = includeProtected;
  const { ok, answer } = await operation(`Compare ${file.name} with the printer`, 'POST',
                                         `/api/settings/check${settingsQuery('')}`, text, 'application/json');
  if (!ok || !answer.report) return;
  Object.assign(settingsFile, { text, name: file.name, identity: answer.report.identity || '',
                                includeProtected, kind: answer.kind });
  renderReport($('settings-keys'), $('settings-blocks'), answer.report);
  const restore = answer.kind === 'backup';
  $('settings-diff-title').textContent = `What ${restore ? 'restoring' : 'applying'} ${file.name} would change`;
  $('settings-notes').textContent = reportNotes(answer);
  $('settings-apply').textContent = restore ? 'Restore to printer' : 'Apply to printer';
  $('settings-apply').disabled = !answer.report.changed;
  $('settings-diff').hidden = false;
}

async function applySettings() {
  if (settingsFile.text === null) return;
  const { text, name, identity, kind } = settingsFile;
  clearSettingsDiff();
  const verb = kind === 'backup' ? 'Restore' : 'Apply';
  const { answer } = await operation(`${verb} ${name}`, 'POST', `/api/settings/apply${settingsQuery(identity)}`,
                                     text, 'application/json');
  if (!answer.report) return;
  renderReport($('settings-result-keys'), $('settings-result-blocks'), answer.report);
  $('settings-result-title').textContent = `${verb} ${name}: ${answer.report.ok ? 'done' : 'failed'}`;
  $('settings-result-notes').textContent = reportNotes(answer);
  $('settings-result').hidden = false;
  await loadDevice();  // shows what the printer holds now
}

function startSettings() {
  $('settings-limit').textContent = `a file of at most ${page.maxUpload} bytes (palvex serve --max-upload)`;
  $('backup-download').addEventListener('click', downloadBackup);
  $('settings-form').addEventListener('submit', checkSettings);
  $('settings-file').addEventListener('change', clearSettingsDiff);
  $('include-protected').addEventListener('change', () => {
    $('protected-warning').hidden = !$('include-protected').checked;
    clearSettingsDiff();
  });
  $('settings-apply').addEventListener('click', applySettings);
  $('settings-cancel').addEventListener('click', clearSettingsDiff);
  $('printer').addEventListener('change', () => {
    clearSettingsDiff();
    $('settings-result').hidden = true;
  });
}

// ---- start ------------------------------------------------------------------------------

async function start() {
  takeToken();
  const session = await startSession();
  page.maxUpload = session.maxUpload;
  $('upload-limit').textContent = `at most ${session.maxUpload} bytes`;
  for (const printer of session.printers) {
    $('printer').append(element('option', { value: String(printer.printer), text: printer.uri }));
  }
  $('printer').addEventListener('change', () => {
    page.printer = Number($('printer').value);
    page.device = null;
    page.pending.clear();
    renderPending();
    $('device-tree').replaceChildren(element('p', { class: 'empty', text: 'Loading…' }));
    loadDevice().then(loadBlocks);
  });
  $('reload').addEventListener('click', loadDevice);
  $('write').addEventListener('click', writeChanges);
  $('discard').addEventListener('click', () => { page.pending.clear(); renderTree(); renderPending(); });
  $('refresh-blocks').addEventListener('click', loadBlocks);
  $('upload-form').addEventListener('submit', uploadBlock);
  $('mode-in').addEventListener('click', () => operation('Enter setting mode', 'POST', '/api/mode/in'));
  $('mode-out').addEventListener('click', () => operation('Leave setting mode', 'POST', '/api/mode/out'));
  startSettings();
  poll();
  await loadDevice();
  await loadBlocks();
}

start().catch((error) => {
  $('status').textContent = `the page could not start: ${error.message}`;
  $('status').className = 'status busy';
});
