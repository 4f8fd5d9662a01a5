# Bytes that are not UTF-8 (a Latin-1 file name and echo text, "Pr\xFCfung")
# reach every text output as U+FFFD: the report, the record, the JUnit XML
# and the chart are written whole and well-formed, and standard error names
# what was replaced, once.
#   -DQVSIM=... [-DEMULATOR=...] -DXMLLINT=... -DSCHEMA=... -DNODE=... -DOUT=dir
string(ASCII 252 u)
set(dir ${OUT}/not_utf8)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
set(scenario ${dir}/Pr${u}fung.qvs)
file(WRITE ${scenario} "set RAW_06 = 2234\nrun 1s\necho Pr${u}fung bestanden\nexpect AI_01.VALID == TRUE\n")
execute_process(COMMAND ${EMULATOR} ${QVSIM} run --report ${dir}/r.html --junit ${dir}/j.xml --record ${dir}/rec.json
                        --svg ${dir}/c.svg --signals AI_01.VALUE ${scenario}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "expected exit status 0, got ${rc}:\n${out}\n${err}")
endif()
string(REGEX MATCHALL "not UTF-8" said "${err}")
list(LENGTH said times)
if(NOT times EQUAL 1 OR NOT err MATCHES "\"[^\"]*Pr\\\\xFCfung.qvs\", \"Pr\\\\xFCfung\"")
  message(FATAL_ERROR "standard error does not say once what was replaced:\n${err}")
endif()
execute_process(COMMAND ${XMLLINT} --noout --schema ${SCHEMA} ${dir}/j.xml RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the JUnit XML is not well-formed or not valid:\n${err}")
endif()
execute_process(COMMAND ${XMLLINT} --noout ${dir}/c.svg RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the chart is not well-formed XML:\n${err}")
endif()
# Decoded strictly, as UTF-8, and read as what they are.
set(check [=[
const fs = require("fs");
const text = (f) => new TextDecoder("utf-8", { fatal: true }).decode(fs.readFileSync(f));
const [dir] = process.argv.slice(1);
const record = JSON.parse(text(dir + "/rec.json"));
if (!record.scenarios[0].path.endsWith("Pr\uFFFDfung.qvs")) throw new Error("record: " + record.scenarios[0].path);
const page = text(dir + "/r.html");
const data = JSON.parse(page.slice(page.indexOf('id="qv-data">') + 13, page.indexOf("</script>")));
const s = data.scenarios[0];
if (!s.path.endsWith("Pr\uFFFDfung.qvs") || !s.charts[0].markers.some((m) => m.text === "Pr\uFFFDfung bestanden"))
  throw new Error("report: " + JSON.stringify(s).slice(0, 300));
if (!text(dir + "/j.xml").includes('name="' + s.path + '"')) throw new Error("JUnit: no case named " + s.path);
]=])
execute_process(COMMAND ${NODE} -e "${check}" ${dir} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "an output is not UTF-8 or does not hold the text:\n${err}")
endif()
