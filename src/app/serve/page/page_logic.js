'use strict';
// The pure functions of tolvan serve's page: no document, no network, so
// that they can be tried outside a browser (node --test). The page loads
// this file before page.js and finds them as globalThis.tolvanPage; node
// finds them as the module's exports.
(function (page) {
  // The token in an address's fragment ("#token=TOKEN"), or null: the
  // fragment is the browser's own, sent with no request and in no Referer.
  function tokenFrom(hash) {
    const t = new URLSearchParams(String(hash || '').replace(/^#/, '')).get('token');
    return t && /^[A-Za-z0-9._~-]{1,256}$/.test(t) ? t : null;
  }

  // The keys and units of a result: thickness_in and costs_per_sy in
  // customary units, thickness_mm and costs_per_m2 in SI.
  function unitsOf(r) {
    const si = r.costs_per_m2 !== undefined ||
      (Array.isArray(r.layers) && r.layers.length > 0 && r.layers[0].thickness_mm !== undefined);
    return {
      si,
      length: si ? 'mm' : 'in.',
      money: si ? '$/m²' : '$/SY',
      thickness: (x) => (si ? x.thickness_mm : x.thickness_in),
      costs: si ? r.costs_per_m2 : r.costs_per_sy,
    };
  }

  // The line above the form: the status, the thicknesses and the total net
  // present value.
  function summaryOf(r) {
    const u = unitsOf(r);
    const parts = [r.status === 'ok' ? 'solved'
      : r.status === 'review' ? 'solved, findings to review'
        : r.status === 'unacceptable' ? 'solved, UNACCEPTABLE' : String(r.status)];
    if (Array.isArray(r.layers) && r.layers.length) parts.push('layers ' + r.layers.map(u.thickness).join(', ') + ' ' + u.length);
    if (r.slab) parts.push('slab ' + u.thickness(r.slab) + ' ' + u.length);
    if (u.costs) parts.push('total net present value ' + u.costs.TNPV + ' ' + u.money);
    if (Array.isArray(r.findings) && r.findings.length) parts.push(r.findings.length + (r.findings.length === 1 ? ' finding' : ' findings'));
    return parts.join('; ');
  }

  // A finding as one line: "severity: CODE: message".
  function findingText(x) {
    if (typeof x === 'string') return x;
    return [x.severity, x.code, x.message || x.text].filter(Boolean).join(': ');
  }

  // What the form says beside an input in the units shown ('customary' or
  // 'si'): its unit and its meaning with the typical range (in the same
  // units), codes, TOML key and columns.
  function inputHelp(m, units) {
    const si = units === 'si' && m.si_unit !== undefined;
    const unit = (si ? m.si_unit : m.unit) || '';
    const help = [];
    // A converted range in four significant digits: a guide, not a value.
    const typical = si && Array.isArray(m.typical_si) ? m.typical_si.map((x) => Number(Number(x).toPrecision(4)))
      : m.typical;
    if (Array.isArray(typical)) help.push('typical ' + typical[0] + ' to ' + typical[1] + (unit ? ' ' + unit : ''));
    if (Array.isArray(m.codes)) help.push(m.code_meanings || 'codes: ' + m.codes.join(', '));
    if (m.toml_key) help.push('TOML key ' + m.toml_key);
    if (Array.isArray(m.columns)) help.push('columns ' + m.columns[0] + '-' + m.columns[1]);
    return { unit, meaning: (m.meaning || '') + (help.length ? ' (' + help.join('; ') + ')' : '') };
  }

  // The id of a group's fieldset: "layer 2" gives "g-layer-2".
  function groupId(group) { return 'g-' + String(group).trim().replace(/\s+/g, '-'); }

  // The changes typed (name -> text) as /api/edit's "set": a number for a
  // real or whole-number input, a number followed by a unit of its own
  // ("12ft", "3.65 m") as the text typed (the server reads the unit), the
  // text for the others. A number field that holds neither is not sent: it
  // is in `invalid`.
  function changesOf(typed, meta) {
    const set = [], invalid = [];
    const withUnit = /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*[A-Za-z$%][A-Za-z$%/.²³]*$/;
    for (const [name, text] of typed) {
      const m = meta.get(name);
      if (m && (m.kind === 'real' || m.kind === 'integer')) {
        const t = String(text).trim();
        const v = Number(t);
        if (t !== '' && Number.isFinite(v)) set.push({ name, value: v });
        else if (m.kind === 'real' && withUnit.test(t) && !/^[-+]?[\d.]+[eE][-+]?\d+$/.test(t)) set.push({ name, value: t });
        else invalid.push(name);
      } else set.push({ name, text });
    }
    return { set, invalid };
  }

  // The problem the next change goes from: the TOML the last answer gave
  // (the author's text, edited where it stands) when there is one, else the
  // fixed columns.
  function sourceOf(answer) {
    return answer && typeof answer.toml === 'string' ? { problem: answer.toml, format: 'toml' }
      : { problem: answer.fixed, format: 'fixed' };
  }

  // A name of the folder saved or opened as TOML (.toml) or fixed columns.
  function formatOf(name) { return /\.toml$/.test(String(name).trim()) ? 'toml' : 'fixed'; }

  // The request of POST /api/jobs from the job's fields: the lines of the
  // text area (blank ones left out) as "dist" or "vary".
  // With the problem's name, the table's input column is the one the command
  // run on the file writes.
  function jobRequest(kind, linesText, samplesText, objective, units, toml, name) {
    const lines = String(linesText).split('\n').map((s) => s.trim()).filter(Boolean);
    const req = { kind, problem: toml };
    if (name) req.name = name;
    if (kind === 'montecarlo') { req.dist = lines; req.samples = Number(String(samplesText).trim()); }
    else req.vary = lines;
    if (kind === 'optimise') req.objective = objective;
    req.units = units;
    return req;
  }

  // The statistics of a Monte Carlo's total net present value, in a line.
  function monteCarloSummary(r) {
    const t = r.total_npv;
    const two = (x) => (typeof x === 'number' ? x.toFixed(2) : String(x));
    return 'total net present value (' + (t.unit || '$/SY') + '): mean ' + two(t.mean) + ', 5% ' + two(t.p5) +
      ', 50% ' + two(t.p50) + ', 95% ' + two(t.p95) + ' of the ' + t.count + ' acceptable designs among ' +
      r.samples + ' samples (' + r.failed + ' failed, ' + r.unacceptable + ' unacceptable)';
  }

  // A job's progress as the status line shows it.
  function progressText(s) {
    return s.state + ': ' + s.done + ' of ' + s.total + (s.state !== 'running' && s.message ? ' (' + s.message + ')' : '');
  }

  // A number typed in a measured field: the number, null for a blank field,
  // undefined for anything else.
  function typedNumber(text) {
    const t = String(text).trim();
    if (t === '') return null;
    const v = Number(t);
    return Number.isFinite(v) ? v : undefined;
  }

  // The change of a measured form for /api/edit's "measured", from the
  // fields as typed, or { invalid: why } when a field holds no number:
  //   classOf('functional_class', 'collector') and ('setting', '') (blank: not stated);
  //   drainage: the quality chosen ('' gives the plain coefficient back) and
  //     the percent of time near saturation (blank: the quality alone);
  //   cbr: one value, or one a season separated by commas or spaces (blank:
  //     the moduli back as plain values).
  function measuredChange(kind, fields) {
    if (kind === 'functional_class' || kind === 'setting')
      return { change: { key: kind, value: fields.value ? fields.value : null } };
    if (kind === 'drainage') {
      if (!fields.quality) return { change: { key: 'drainage', input: fields.input, quality: null } };
      const p = typedNumber(fields.percent);
      if (p === undefined || (p !== null && (p < 0 || p > 100)))
        return { invalid: 'the percent of time near saturation is a number from 0 to 100' };
      const change = { key: 'drainage', input: fields.input, quality: fields.quality };
      if (p !== null) change.saturated_percent = p;
      return { change };
    }
    if (kind === 'cbr') {
      const parts = String(fields.text).split(/[\s,;]+/).filter(Boolean);
      if (parts.length === 0) return { change: { key: 'cbr', value: null } };
      const values = parts.map(Number);
      if (values.some((v) => !Number.isFinite(v) || v <= 0)) return { invalid: 'a CBR is a positive number (one a season, separated by commas)' };
      return { change: { key: 'cbr', value: values } };
    }
    return { invalid: 'no such measured input: ' + kind };
  }

  // The line under the class of road: the ranges the review holds the
  // reliability, the standard deviation and the terminal serviceability to.
  function classNote(cls, rigid) {
    if (!cls || !cls.functional_class) return 'not stated: the review holds the design to no class of road';
    const r = cls.reliability, d = cls.deviation;
    return 'recommended reliability ' + r[0] + ' to ' + r[1] + ' percent' +
      (cls.setting ? '' : ' (no setting: urban and rural together)') +
      '; usual standard deviation ' + d[0].toFixed(2) + ' to ' + d[1].toFixed(2) + (rigid ? ' (rigid)' : ' (flexible)') +
      '; terminal serviceability ' + cls.least_serviceability.toFixed(1) + ' or more';
  }

  // The line under a drainage: the coefficient it gives, or the range a
  // coefficient given is held to.
  function drainageNote(entry) {
    if (!entry || !entry.quality) return 'not stated: the coefficient as typed above';
    if (entry.derived) return 'gives ' + entry.input + ' = ' + entry.coefficient +
      (/ to /.test(entry.range_text) ? ', the middle of ' + entry.range_text : '') +
      ' (' + entry.quality + ' drainage, ' + entry.band + ' of the time near saturation)';
    return entry.note || '';
  }

  // The line under the CBR: the moduli it gives.
  function cbrNote(cbr) {
    if (!cbr || !Array.isArray(cbr.values)) return 'not stated: the moduli as typed below';
    const m = cbr.moduli || [];
    return (cbr.derived ? 'gives the moduli ' : 'stated beside the moduli given: 1500 x CBR = ') + m.join(', ') +
      ' (MR = 1500 x CBR psi, for fine-grained soils of soaked CBR 10 or less)';
  }

  // The CBR as the field shows it: "5" or "5, 6".
  function cbrText(cbr) { return cbr && Array.isArray(cbr.values) ? cbr.values.join(', ') : ''; }

  // A page of a job's table: the range shown ("rows 51 to 100 of 441"), and
  // where the previous and next pages start (null: none).
  function pageOf(offset, limit, total, made) {
    const first = total === 0 ? 0 : offset + 1;
    const last = Math.min(total, offset + limit);
    let text = total === 0 ? 'no rows' : 'rows ' + first + ' to ' + last + ' of ' + total;
    if (made !== undefined && made > total) text += ' kept (of ' + made + ' made)';
    return { text, previous: offset > 0 ? Math.max(0, offset - limit) : null, next: last < total ? offset + limit : null };
  }

  // A cell of a job's table as the page shows it: as the CSV writes it
  // where the JSON number reads back to the same (an empty cell blank).
  function cellText(v) { return v === null || v === undefined ? '' : String(v); }

  page.tokenFrom = tokenFrom;
  page.measuredChange = measuredChange;
  page.classNote = classNote;
  page.drainageNote = drainageNote;
  page.cbrNote = cbrNote;
  page.cbrText = cbrText;
  page.pageOf = pageOf;
  page.cellText = cellText;
  page.unitsOf = unitsOf;
  page.summaryOf = summaryOf;
  page.findingText = findingText;
  page.inputHelp = inputHelp;
  page.groupId = groupId;
  page.changesOf = changesOf;
  page.formatOf = formatOf;
  page.sourceOf = sourceOf;
  page.jobRequest = jobRequest;
  page.monteCarloSummary = monteCarloSummary;
  page.progressText = progressText;
})(typeof module === 'object' && module.exports ? module.exports : (globalThis.tolvanPage = {}));
