// Every word the page shows, Spanish then English a line below, or as
// [Spanish, English] for lists of words. Dates are never here:
// both languages show them day first, as the log writes them. A text said of
// a count {n} holds [what is said of one|of more] where they differ; {log}
// is the log's name.
(function (root) {
  "use strict";
  const BOTH = {
    locale: "es-ES\nen-GB",
    // How the locale writes a whole number: what goes between groups of three
    // digits, and from how many digits on.
    group: ".\n,",
    groupFrom: "5\n4",
    title: "Historial de Arranques\nStart-up history",
    intro: "Cada arranque que startlog anotó en el registro, en un calendario. Todo se lee aquí: nada sale de este equipo.\n" +
      "Every start that startlog wrote in its log, on a calendar. Everything is read here: nothing leaves this computer.",
    other: "English\nEspañol",
    otherName: "Switch to English\nCambiar a español",
    whereTitle: "El registro\nThe log",
    where: "Una página abierta desde el disco no puede leer el archivo que tiene al lado: suéltelo aquí o elíjalo. Debería estar en:\n" +
      "A page opened from disk cannot read the file beside it: drop it here or choose it. It should be at:",
    // Of the one path shown, or of several, one a line.
    copy: "Copiar la[|s] ruta[|s]\nCopy the path[|s]",
    copied: "Ruta[|s] copiada[|s]: pégue[la|las] en el cuadro de diálogo de archivos.\n" +
      "Path[|s] copied: paste [it|them] into the file dialog.",
    copyFailed: "No se pudo copiar: seleccione la ruta y cópiela.\nCould not copy: select the path and copy it.",
    drop: "Suelte aquí el registro, o los de varios equipos, o pulse para elegirlos\n" +
      "Drop the log here, or several machines' logs, or click to choose them",
    folder: "O elija una carpeta: cada «{log}» que haya dentro es un equipo\n" +
      "Or choose a folder: each “{log}” inside it is a machine",
    noLogs: "No hay ningún «{log}» en lo elegido.\nThere is no “{log}” in what was chosen.",
    // Of one log, or of {name} logs, {done} of them read so far.
    reading: "Leyendo [|{done} de ]{name}…\nReading [|{done} of ]{name}…",
    // Of one log, or of {n} of them.
    read: "Leído[|s] {name}: {lines}.\nRead {name}: {lines}.",
    logN: "{n} registro[|s]\n{n} log[|s]",
    noStart: "{name} no tiene ningún arranque ({lines}): no parece un registro de startlog.\n" +
      "{name} holds no start ({lines}): it does not look like a startlog log.",
    lineN: "{n} línea[|s]\n{n} line[|s]",
    dayN: "{n} día[|s]\n{n} day[|s]",
    rowN: "{n} fila[|s]\n{n} row[|s]",
    readFailed: "No se pudo leer {name}: {error}\nCould not read {name}: {error}",
    // A part of the page that could not be drawn, tried again at the next change.
    viewFailed: "Una parte de la página no se pudo dibujar: {error}\nPart of the page could not be drawn: {error}",
    // With the log that historial.exe put in the page.
    another: "Abrir otro registro\nOpen another log",
    // Of the one log shown, or of {n}.
    whereShown: "Suelte aquí otro registro o elíjalo. [El que se muestra está|Los que se muestran están] en:\n" +
      "Drop another log here or choose it. The one[ shown is|s shown are] at:",
    readAt: "Leído[|s] {name} el {when}: {lines}.\nRead {name} on {when}: {lines}.",
    // {size} is how much of the log's end the page holds, in one of the sizes below.
    tail: "El registro {name} pasa de {size}: solo se muestra su final, los últimos {size}.\n" +
      "The log {name} is over {size}: only its end, the last {size}, is shown.",
    bytesN: "{n} byte[|s]\n{n} byte[|s]",
    kbN: "{n} KB\n{n} KB",
    mbN: "{n} MB\n{n} MB",
    missing: "Aún no hay registro: lo creará el primer arranque tras iniciar sesión, en {name}\n" +
      "There is no log yet: the first start after signing in will create it, at {name}",
    empty: "El registro {name} existe, pero aún no tiene ningún arranque.\n" +
      "The log {name} exists but holds no start yet.",
    held: "No se pudo leer {name} en ese momento: un arranque lo estaba escribiendo. Vuelva a abrir el historial dentro de un momento.\n" +
      "{name} could not be read just then: a start was writing it. Open the history again in a moment.",
    // {why} is one of the why… texts below, for the Windows error {code}.
    refused: "{name} está, pero no se pudo leer: {why}.\n{name} is there but could not be read: {why}.",
    refusedDevice: "{name} no es un archivo sino un dispositivo o una tubería, así que no se lee.\n" +
      "{name} is not a file but a device or a pipe, so it is not read.",
    unsearched: "No se pudo buscar en la carpeta {name}: {why}. Los registros que haya en ella no se muestran.\n" +
      "The folder {name} could not be searched: {why}. Any logs in it are not shown.",
    // Windows says "access denied" of a folder where a file was asked for, too.
    whyDeniedLog: "no tiene permiso para leerlo (o es una carpeta)\nyou are not allowed to read it (or it is a folder)",
    whyDeniedFolder: "no tiene permiso para abrirla\nyou are not allowed to open it",
    whyInUse: "está en uso por otro programa\nanother program is using it",
    whyError: "error de Windows {code}\nWindows error {code}",
    // What historial.exe left out, by reason.
    // Its limits come from its blocks: {limit} as a number, {mib} the same
    // bytes in MiB, {longest} the most characters of a path whose limit
    // counts its ending null too.
    leftOutLong: "Se [dejó|dejaron] fuera {n} registro[ cuya ruta es demasiado larga|s cuyas rutas son demasiado largas] para este programa (más de {longest} caracteres).\n" +
      "{n} log[ was left out: its path is|s were left out: their paths are] too long for this program (over {longest} characters).",
    leftOutSize: "Se [dejó|dejaron] fuera {n} registro[: con él|s: con ellos] la página pasaría de su tamaño máximo, {mib} MiB.\n" +
      "{n} log[ was left out: with it|s were left out: with them] the page would go over its size limit, {mib} MiB.",
    // A log left out and named ({name}), and those beyond the ones named.
    leftOutLongLog: "Se dejó fuera {name}: su ruta es demasiado larga para este programa (más de {longest} caracteres).\n" +
      "{name} was left out: its path is too long for this program (over {longest} characters).",
    leftOutSizeLog: "Se dejó fuera {name}: con él la página pasaría de su tamaño máximo, {mib} MiB.\n" +
      "{name} was left out: with it the page would go over its size limit, {mib} MiB.",
    leftOutMore: "Se [dejó|dejaron] fuera {n} registro[|s] más por lo mismo.\n" +
      "{n} more log[ was|s were] left out for the same reason.",
    // After the notes on logs cut short or left out: the page's own choosers read them whole.
    seeMissing: "Para verlo todo, elija en esta misma página los registros o su carpeta («Abrir otro registro»): " +
      "la página los lee enteros, sin estos límites.\n" +
      "To see it all, choose the logs or their folder in this very page (“Open another log”): " +
      "it reads them whole, without these limits.",
    leftOutUnsearched: "No se pudo buscar en {n} carpeta[|s] más: los registros que haya en ella[|s] no se muestran.\n" +
      "{n} more folder[|s] could not be searched: any logs in [it|them] are not shown.",
    badChar: "El registro de esta página está dañado (carácter {at}) y no se muestra. Vuelva a abrir el historial.\n" +
      "The log in this page is damaged (character {at}) and is not shown. Open the history again.",
    badPage: "Esta página está dañada y no muestra el registro. Vuelva a abrir el historial.\n" +
      "This page is damaged and does not show the log. Open the history again.",
    summary: "Resumen\nSummary",
    machines: "Equipos\nMachines",
    machine: "Equipo\nMachine",
    machineCsv: "equipo\nmachine",
    shown: "Ver los datos de\nShow the figures for",
    allMachines: "Todos los equipos ({n})\nAll machines ({n})",
    starts: "Arranques\nStarts",
    days: "Días con arranque\nDays with a start",
    // The oldest start in the log, not a day's first (firsts below).
    first: "Primer arranque del registro\nFirst start in the log",
    last: "Último arranque\nLast start",
    gap: "Más días seguidos sin arrancar\nLongest spell without a start",
    gapValue: "{n} día[, el {from}|s, del {from} al {to}]\n{n} day[, {from}|s, {from} to {to}]",
    // A spell still going on when the logs were read.
    openSpell: "{n} día[|s], desde el {from}, sigue\n{n} day[|s], since {from}, ongoing",
    // Of a start, or of days: both masculine.
    none: "ninguno\nnone",
    unreadCount: "Líneas que no son arranques\nLines that are not starts",
    calendar: "Calendario\nCalendar",
    year: "Año\nYear",
    last12: "Últimos 12 meses\nLast 12 months",
    legend: "Arranques por día:\nStarts per day:",
    calendarLabel: "Arranques de cada día ({year}). Flechas para moverse, Intro para ver los arranques del día.\n" +
      "Starts on each day ({year}). Arrow keys to move, Enter to list the day's starts.",
    dayNone: "{date}: sin arranques\n{date}: no start",
    day: "{date}: {n} arranque[, a las {first}|s, de {first} a {last}]\n" +
      "{date}: {n} start[, at {first}|s, {first} to {last}]",
    byHour: "Arranques por hora del día\nStarts by hour of the day",
    byWeekday: "Arranques por día de la semana\nStarts by day of the week",
    firsts: "Primer arranque de cada día\nFirst start of each day",
    firstsLabel: "Hora del primer arranque de cada día ({year}), de {from} arriba a {to} abajo; la tabla da cada mes.\n" +
      "Time of each day's first start ({year}), {from} at the top to {to} at the bottom; the table gives each month.",
    month: "Mes\nMonth",
    earliest: "Más temprano\nEarliest",
    median: "Mediana\nMedian",
    latest: "Más tardío\nLatest",
    asTable: "Ver como tabla\nShow as a table",
    hour: "Hora\nHour",
    weekday: "Día\nDay",
    chartLabel: "{title}. Más arranques: {top} ({n}).\n{title}. Most starts: {top} ({n}).",
    months: [["ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"],
      ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]],
    weekdays: [["lun", "mar", "mié", "jue", "vie", "sáb", "dom"], ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]],
    dayTable: "Días\nDays",
    search: "Buscar fecha (DD/MM/AAAA o parte de ella)\nFind a date (DD/MM/YYYY or part of it)",
    date: "Fecha\nDate",
    firstAt: "Primero\nFirst",
    lastAt: "Último\nLast",
    page: "Página {p} de {n} ({rows})\nPage {p} of {n} ({rows})",
    printedOf: "Se imprimen los primeros {shown} de {n}; la tabla entera está en el CSV.\n" +
      "The first {shown} of {n} are printed; the whole table is in the CSV.",
    previous: "Anterior\nPrevious",
    next: "Siguiente\nNext",
    noMatch: "Ninguna fecha coincide.\nNo date matches.",
    csv: "Descargar la tabla (CSV)\nDownload the table (CSV)",
    csvName: "arranques-por-dia.csv\nstarts-by-day.csv",
    csvHead: "fecha,arranques,primero,ultimo\ndate,starts,first,last",
    gaps: "Días sin arranque\nDays without a start",
    from: "Desde (DD/MM/AAAA)\nFrom (DD/MM/YYYY)",
    to: "Hasta (DD/MM/AAAA)\nTo (DD/MM/YYYY)",
    order: "Orden\nOrder",
    byDate: "Por fecha\nBy date",
    longest: "Las más largas primero\nLongest first",
    workdays: "Sin sábados ni domingos\nLeave out Saturdays and Sundays",
    offValue: "{m} de lunes a viernes ({n} con fines de semana)\n{m} on weekdays ({n} with weekends)",
    gapsCount: "{n} sin arranque del {from} al {to}.\n{n} without a start from {from} to {to}.",
    andMore: "… y {n} tramos más.\n… and {n} more spells.",
    badRange: "Escriba dos fechas válidas, DD/MM/AAAA, la primera no posterior a la segunda.\n" +
      "Type two valid dates, DD/MM/YYYY, the first not after the second.",
    allRead: "Todas las líneas son arranques.\nEvery line is a start.",
    line: "Línea\nLine",
    text: "Texto\nText",
    why: "Motivo\nWhy",
    before: "texto delante de un registro (el registro sí cuenta)\ntext before a record (the record counts)",
    unreadable: "no es un registro\nnot a record",
    impossible: "fecha u hora imposible (no cuenta)\nimpossible date or time (not counted)",
    shownOf: "Se muestran {shown} de {n}.\nShowing {shown} of {n}.",
    notes: "Notas\nNotes",
    outOfOrder: "Línea {line}: {text} es anterior a {afterText} (línea {after}); ¿se atrasó el reloj? Cuenta igualmente.\n" +
      "Line {line}: {text} is earlier than {afterText} (line {after}); was the clock set back? It counts all the same.",
    // The first screen: one machine's last start, several machines' last days
    see: "Ver\nShow",
    headline: "Último arranque: {when}, a las {time}{idle} · primer arranque habitual {usual}\n" +
      "Last start: {when}, at {time}{idle} · usual first start {usual}",
    // The days from the last start to the day read, when more than one.
    idleN: " · {n} día[|s] sin arrancar\n · {n} day[|s] without a start",
    today: "hoy\ntoday",
    yesterday: "ayer\nyesterday",
    // The day the logs were read, when it is not today.
    onDay: "el {date}\non {date}",
    readOn: "Leído el {date} a las {time}\nRead on {date} at {time}",
    grid: "Primer arranque de cada equipo en los últimos {n} días\nEach machine's first start over the last {n} days",
    // Of the machines, {k} not started on {day}, the day read; {n} of them unused for over a number typed.
    offCount: "{k} de {n} sin arrancar {day} · {u} lleva[|n] más de\n{k} of {n} not started {day} · {u} unused for over",
    unseenTo: "días laborables\nworking days",
    onlyOff: "Solo los sin arrancar\nOnly those not started",
    findMachine: "Buscar equipo\nFind a machine",
    lastOn: "último: {day}\nlast: {day}",
    never: "sin ningún arranque\nno start at all",
    // The tables: machines, days and the days without a start
    rename: "Cambiar el nombre de {name}\nRename {name}",
    idle: "Sin arrancar\nUnused",
    // The machine table's heads, short where the summary's words are long.
    daysHead: "Días\nDays",
    firstHead: "Desde\nSince",
    lastHead: "Último\nLast",
    unreadHead: "Otras líneas\nOther lines",
    unseenMark: "Sin arrancar hace más de {n} día[|s] laborable[|s]\nNo start for over {n} working day[|s]",
    dayPanel: "Arranques del {date}\nStarts on {date}",
    times: "Horas\nTimes",
    close: "Cerrar\nClose",
    filter: "Filtro: «{q}»\nFilter: “{q}”",
    clearSearch: "Quitar el filtro\nClear the filter",
    firstPage: "Primera\nFirst",
    lastPage: "Última\nLast",
    showAll: "Ver todas ({n})\nShow all ({n})",
    csvSep: ";\n,",
    // P-charts
    // Of the {n} machines that ever started, how many are missing a day.
    legendMachines: "Equipos que faltaron cada día (de {n}):\nMachines missing each day (of {n}):",
    dayMachines: "{date}: {k} de {n} equipos; falta[|n] {m}\n{date}: {k} of {n} machines; {m} missing",
    dayAll: "{date}: los {n} equipos\n{date}: all {n} machines",
    firstsMachines: "Cada punto, la mediana de los equipos; la raya, del primero al último.\n" +
      "Each dot, the machines' median; the stroke, earliest to latest.",
    medianAt: "mediana {time}\nmedian {time}",
    lastWeek: "Última semana\nLast week",
  };
  const inLanguage = (index) => Object.fromEntries(Object.entries(BOTH).map(([key, both]) =>
    [key, (typeof both === "string" ? both.split("\n") : both)[index]]));
  root.StartLog.TEXTS = { es: inLanguage(0), en: inLanguage(1) };
})(globalThis);
